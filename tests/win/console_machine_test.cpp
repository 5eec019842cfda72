// End to end on the stand-in: a whole machine backed up, restored and checked by the real
// quorvelc.exe, a replaced amplifier given its predecessor's settings, and a check that only
// ever reads.
#include <gtest/gtest.h>

#include <algorithm>

#include "console/commissioning.h"
#include "console/json_text.h"
#include "call_log.h"
#include "console_run.h"
#include "test_support.h"

namespace quorvel {
namespace {

using test::ConsoleRun;
using test::Fields;

// COM2 as a machine of three axes.
constexpr const char* kMachine =
    "axis COM2 3 9=19 12=10\n"
    "axis COM2 5 9=17 12=7\n"
    "axis COM2 A 9=6 12=0\n";

class ConsoleMachineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.CopyFromBuild(L"quorvelc.exe");
    folder_.CopyFromBuild(L"ZVNTCOM.DLL");
    Configure(kMachine);
  }

  // What the stand-in simulates from its next start; what the axes stored stays.
  void Configure(const std::string& axes) {
    test::WriteBytes(folder_.File(L"zvntsim.cfg"), "log calls.log\nsetup 40 ms\n" + axes);
  }

  ConsoleRun Run(const std::wstring& arguments) {
    DeleteFileW(folder_.File(L"calls.log").c_str());
    ConsoleRun run = runner_.Run(arguments);
    if (arguments.find(L"--json") != std::wstring::npos) {
      test::KeepJsonForSchemaCheck("output", run.out);
    }
    return run;
  }

  // The library calls of the last run that could change a unit: a write, a "V5" or any other
  // stored command, a renumbering.
  std::vector<std::string> ChangingCalls() const {
    std::vector<std::string> found;
    for (const std::string& line : Log().Lines()) {
      for (const char* name : {"_write_svmem@12", "_memcmd_form3@24", "_cmd_unform@20",
                               "_exchg_2axes@8"}) {
        if (line.rfind(name, 0) == 0) {
          found.push_back(line);
        }
      }
    }
    return found;
  }

  // Whether the last run's call log holds a call, to tell that it was written at all.
  bool Called(const std::string& start) const { return !Log().LinesStartingWith(start).empty(); }

  test::CallLog Log() const { return test::CallLog(folder_.File(L"calls.log")); }

  int64_t Held(const std::wstring& axis, const char* field) {
    const ConsoleRun show = Run(L"show --port COM2 --json --axis " + axis);
    EXPECT_EQ(show.exitCode, 0u) << show.out << show.err;
    const FlatJson fields = Fields(show);
    const auto it = fields.find(field);
    return it != fields.end() && std::holds_alternative<int64_t>(it->second)
               ? std::get<int64_t>(it->second)
               : -1;
  }

  SettingsFile ReadFile(const std::wstring& name) {
    std::string why;
    const std::string text = test::ReadBytes(folder_.File(name));
    test::KeepJsonForSchemaCheck("backup", text);
    const auto file = ParseSettingsFile(text, why);
    EXPECT_TRUE(file.has_value()) << why << text;
    return file.value_or(SettingsFile{});
  }

  test::TempFolder folder_;
  test::ConsoleRunner runner_{folder_};
};

TEST_F(ConsoleMachineTest, AMachineIsBackedUpCheckedAndRestoredWhole) {
  const ConsoleRun backup = Run(L"backup --port COM2 --all --file machine.json --json");
  ASSERT_EQ(backup.exitCode, 0u) << backup.out << backup.err;
  EXPECT_TRUE(ChangingCalls().empty());
  const SettingsFile file = ReadFile(L"machine.json");
  EXPECT_EQ(file.version, kMachineFileVersion);
  ASSERT_EQ(file.axes.size(), 3u);
  EXPECT_EQ(file.axes[1].axis, 5);
  EXPECT_EQ(file.axes[1].baudCode, 17);
  EXPECT_EQ(file.axes[1].responseDelay, 7);

  const ConsoleRun same = Run(L"check --port COM2 --all --file machine.json --json");
  EXPECT_EQ(same.exitCode, 0u) << same.out << same.err;
  EXPECT_TRUE(Called("_read_svmem@12 5 12"));
  EXPECT_TRUE(ChangingCalls().empty());

  // Axis 5 changed by hand since the backup: check finds exactly that, and changes nothing.
  ASSERT_EQ(Run(L"set --port COM2 --axis 5 --delay 99").exitCode, 0u);
  const ConsoleRun differs = Run(L"check --port COM2 --all --file machine.json --json");
  EXPECT_EQ(differs.exitCode, 13u) << differs.out << differs.err;
  EXPECT_NE(differs.out.find(
                R"("differences":[{"axis":"5","setting":"responseDelay","file":7,"held":99}])"),
            std::string::npos)
      << differs.out;
  EXPECT_TRUE(Called("_read_svmem@12 A 12") || Called("_read_svmem@12 10 12"));
  EXPECT_TRUE(ChangingCalls().empty());

  const ConsoleRun restore = Run(L"restore --port COM2 --all --file machine.json --json");
  EXPECT_EQ(restore.exitCode, 0u) << restore.out << restore.err;
  EXPECT_NE(restore.out.find(R"("restored":["3","5","A"])"), std::string::npos) << restore.out;
  EXPECT_EQ(Held(L"5", "responseDelay"), 7);
  EXPECT_EQ(Run(L"check --port COM2 --all --file machine.json").exitCode, 0u);
}

TEST_F(ConsoleMachineTest, AxesOnlyOneSideHoldsAreListedAfterTheOthersAreRestored) {
  // The file's axis 9 has left the machine; the machine's axis A is not in the file.
  test::WriteBytes(folder_.File(L"old.json"),
                   MachineText({{3, 20, 1}, {5, 18, 2}, {9, 4, 3}}, "COM2", "2026-12-01T08:00:00Z"));
  const ConsoleRun restore = Run(L"restore --port COM2 --all --file old.json --json");
  EXPECT_EQ(restore.exitCode, 12u) << restore.out << restore.err;
  for (const char* part : {R"("restored":["3","5"])", R"("notAnswering":["9"])",
                           R"("notInFile":["A"])"}) {
    EXPECT_NE(restore.out.find(part), std::string::npos) << part << " in " << restore.out;
  }
  EXPECT_EQ(Held(L"3", "baudCode"), 20);
  EXPECT_EQ(Held(L"5", "responseDelay"), 2);
  EXPECT_EQ(Held(L"A", "baudCode"), 6);

  const ConsoleRun check = Run(L"check --port COM2 --all --file old.json --json");
  EXPECT_EQ(check.exitCode, 13u) << check.out;
  EXPECT_NE(check.out.find(R"("notAnswering":["9"])"), std::string::npos) << check.out;
  EXPECT_TRUE(ChangingCalls().empty());
}

// The README's procedure: the new amplifier alone on the bus takes the failed one's number,
// then, with the machine whole again, the failed one's settings from the machine file.
TEST_F(ConsoleMachineTest, AReplacedAmplifierTakesTheOldOnesNumberAndSettings) {
  Configure("axis COM2 3 9=19 12=33\naxis COM2 A 9=6 12=0\n");
  ASSERT_EQ(Run(L"backup --port COM2 --all --file machine.json").exitCode, 0u);

  // Axis 3 fails and is replaced by a new amplifier, which answers as axis 0 at the factory
  // settings.
  DeleteFileW(folder_.File(L"zvntsim.state").c_str());
  Configure("axis COM2 0\n");
  const ConsoleRun renumber = Run(L"set --port COM2 --axis 0 --new-axis 3 --json");
  ASSERT_EQ(renumber.exitCode, 0u) << renumber.out << renumber.err;

  Configure("axis COM2 0\naxis COM2 A 9=6 12=0\n");
  const ConsoleRun restore = Run(L"restore --port COM2 --axis 3 --file machine.json --json");
  ASSERT_EQ(restore.exitCode, 0u) << restore.out << restore.err;
  EXPECT_EQ(Held(L"3", "baudCode"), 19);
  EXPECT_EQ(Held(L"3", "responseDelay"), 33);
  const ConsoleRun check = Run(L"check --port COM2 --all --file machine.json --json");
  EXPECT_EQ(check.exitCode, 0u) << check.out << check.err;
  EXPECT_TRUE(ChangingCalls().empty());
}

TEST_F(ConsoleMachineTest, OneAxisIsCheckedAgainstAOneAxisFileAndAMismatchChangesNothing) {
  ASSERT_EQ(Run(L"backup --port COM2 --axis 3 --file axis3.json").exitCode, 0u);
  EXPECT_EQ(ReadFile(L"axis3.json").version, kAxisFileVersion);
  EXPECT_EQ(Run(L"check --port COM2 --axis 3 --file axis3.json").exitCode, 0u);
  const ConsoleRun other = Run(L"check --port COM2 --axis A --file axis3.json --json");
  EXPECT_EQ(other.exitCode, 13u) << other.out;
  EXPECT_NE(other.out.find(R"({"axis":"A","setting":"baudCode","file":19,"held":6})"),
            std::string::npos)
      << other.out;
  EXPECT_TRUE(Called("_read_svmem@12"));
  EXPECT_TRUE(ChangingCalls().empty());
}

// --file, --log and --trace name one file, by the same name or another: for every pair, with
// every command that takes both, bad usage, nothing sent, and the machine file as it was.
TEST_F(ConsoleMachineTest, EachFileOptionNeedsAFileOfItsOwn) {
  ASSERT_EQ(Run(L"backup --port COM2 --all --file machine.json").exitCode, 0u);
  ASSERT_EQ(Run(L"backup --port COM2 --all --file other.json").exitCode, 0u);
  const std::string machine = test::ReadBytes(folder_.File(L"machine.json"));
  ASSERT_FALSE(machine.empty());
  ASSERT_TRUE(CreateHardLinkW(folder_.File(L"machine-link.json").c_str(),
                              folder_.File(L"machine.json").c_str(), nullptr));
  std::vector<std::wstring> otherNames = {L"machine.json", L"MACHINE.JSON",
                                          folder_.File(L"machine.json"), L"machine-link.json",
                                          L"sub\\..\\machine.json"};
  wchar_t shortName[MAX_PATH] = {};
  const DWORD shortLength =
      GetShortPathNameW(folder_.File(L"machine.json").c_str(), shortName, MAX_PATH);
  if (shortLength > 0 && shortLength < MAX_PATH) {
    otherNames.emplace_back(shortName, shortLength);
  }
  CreateDirectoryW(folder_.File(L"sub").c_str(), nullptr);

  struct Pair {
    std::wstring first;
    std::wstring second;
    std::vector<std::wstring> commands;
  };
  const std::vector<Pair> pairs = {
      {L"--file", L"--log", {L"backup", L"restore", L"check"}},
      {L"--file", L"--trace", {L"backup", L"restore", L"check"}},
      {L"--log", L"--trace", {L"scan", L"show", L"set", L"backup", L"restore", L"check"}},
  };
  size_t run = 0;
  for (const Pair& pair : pairs) {
    for (const std::wstring& command : pair.commands) {
      const std::wstring& otherName = otherNames[run++ % otherNames.size()];
      std::wstring line = command + L" --port COM2 --json " +
                          (command == L"scan" ? L"" : L"--axis 3 ") + pair.first +
                          L" machine.json " + pair.second + L" \"" + otherName + L"\"";
      if (command == L"set") {
        line += L" --delay 1";
      }
      if (pair.first != L"--file" && command != L"scan" && command != L"show" &&
          command != L"set") {
        line += L" --file other.json";
      }
      const ConsoleRun refused = Run(line);
      const std::string what = ToUtf8(line);
      EXPECT_EQ(refused.exitCode, 1u) << what << "\n" << refused.out << refused.err;
      EXPECT_NE(refused.err.find("name the same file"), std::string::npos) << what << refused.err;
      EXPECT_FALSE(Called("_init_zvnt_config@24")) << what;
      EXPECT_EQ(test::ReadBytes(folder_.File(L"machine.json")), machine) << what;
    }
  }
  EXPECT_EQ(Held(L"3", "responseDelay"), 10);

  // Names of files not there yet: the same folder and name, in any case, is one file.
  for (const wchar_t* line :
       {L"backup --port COM2 --all --file new.json --trace .\\NEW.JSON",
        L"scan --port COM2 --log new.log --trace sub\\..\\New.Log"}) {
    const ConsoleRun refused = Run(line);
    EXPECT_EQ(refused.exitCode, 1u) << ToUtf8(line) << refused.err;
    EXPECT_FALSE(test::FileExists(folder_.File(L"new.json")));
    EXPECT_FALSE(test::FileExists(folder_.File(L"new.log")));
  }
  // Different files in one folder are not one.
  const ConsoleRun apart = Run(L"scan --port COM2 --log new.log --trace new.trace");
  EXPECT_EQ(apart.exitCode, 0u) << apart.err;
}

// A command that reads a file opens nothing for writing, a trace neither, before the file is
// read and found good.
TEST_F(ConsoleMachineTest, NoFileIsWrittenBeforeTheInputsAreChecked) {
  test::WriteBytes(folder_.File(L"bad.json"), R"({"format":"quorvel-axis-settings","version":1})");
  for (const wchar_t* line :
       {L"restore --port COM2 --axis 3 --file bad.json --trace t.txt --log l.txt",
        L"check --port COM2 --all --file missing.json --trace t.txt --log l.txt"}) {
    const ConsoleRun refused = Run(line);
    EXPECT_EQ(refused.exitCode, 1u) << ToUtf8(line) << refused.err;
    EXPECT_FALSE(test::FileExists(folder_.File(L"t.txt"))) << ToUtf8(line);
    EXPECT_FALSE(test::FileExists(folder_.File(L"l.txt"))) << ToUtf8(line);
  }
}

}  // namespace
}  // namespace quorvel
