// End to end: the real quorvelc.exe beside the stand-in ZVNTCOM.DLL, its exit codes, its JSON
// and its log, and what the library was asked to do.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>

#include "common/case_name.h"
#include "console/json_text.h"
#include "console_run.h"
#include "program_folder.h"

namespace quorvel {
namespace {

using test::ConsoleRun;
using test::Fields;

class ConsoleProgramTest : public ::testing::Test {
 protected:
  // The bus as the stand-in should simulate it, on top of its built-in default.
  void Install(const std::string& busConfig) { program_.SetBusConfig("setup 40 ms\n" + busConfig); }

  ConsoleRun Run(const std::wstring& arguments) { return runner_.Run(arguments); }

  // The library calls in order, without the set-up polling and without their results.
  std::vector<std::string> Calls() const { return program_.Log().CallsWithoutResults(); }

  std::wstring File(const wchar_t* name) const { return program_.Folder().File(name); }

  test::ProgramFolder program_{"setup 40 ms\n", {L"quorvelc.exe"}};
  test::ConsoleRunner runner_{program_.Folder()};
};

TEST_F(ConsoleProgramTest, SetChangesVerifiesLogsAndAnswersInJson) {
  const ConsoleRun run =
      Run(L"set --port COM1 --axis 0 --baud 57600 --delay 20 --json --log line3.jsonl");
  ASSERT_EQ(run.exitCode, 0u) << run.out << run.err;
  const FlatJson fields = Fields(run);
  EXPECT_EQ(std::get<std::string>(fields.at("command")), "set");
  EXPECT_EQ(std::get<bool>(fields.at("ok")), true);
  EXPECT_EQ(std::get<int64_t>(fields.at("baudCode")), 19);
  EXPECT_EQ(std::get<int64_t>(fields.at("responseDelay")), 20);
  EXPECT_NE(
      run.out.find(
          R"("changes":[{"axis":"0","setting":"baudCode","old":4,"new":19,"readBack":19,"outcome":"verified"})"),
      std::string::npos)
      << run.out;

  test::KeepJsonForSchemaCheck("log-line", test::ReadBytes(File(L"line3.jsonl")));
  std::istringstream log(test::ReadBytes(File(L"line3.jsonl")));
  std::vector<FlatJson> lines;
  for (std::string line; std::getline(log, line);) {
    const auto object = ParseFlatJson(line);
    ASSERT_TRUE(object.has_value()) << line;
    lines.push_back(*object);
  }
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(std::get<std::string>(lines[1].at("setting")), "responseDelay");
  EXPECT_EQ(std::get<int64_t>(lines[1].at("readBack")), 20);
  EXPECT_EQ(std::get<std::string>(lines[1].at("outcome")), "verified");
  EXPECT_TRUE(std::regex_match(std::get<std::string>(lines[0].at("time")),
                               std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")));

  // Appended, never rewritten.
  const std::string first = test::ReadBytes(File(L"line3.jsonl"));
  ASSERT_EQ(Run(L"set --port COM1 --axis 0 --delay 21 --log line3.jsonl").exitCode, 0u);
  const std::string appended = test::ReadBytes(File(L"line3.jsonl"));
  EXPECT_EQ(std::count(appended.begin(), appended.end(), '\n'), 3);
  EXPECT_EQ(appended.substr(0, first.size()), first);
}

using test::PrintTo;

struct ExitCase {
  const char* name;
  std::string busConfig;
  std::wstring arguments;
  DWORD exitCode;
  std::string fault;     // empty: none
  std::string lastCall;  // before the close; empty: no bus call at all
};

class ConsoleExitTest : public ConsoleProgramTest, public ::testing::WithParamInterface<ExitCase> {
 protected:
  void SetUp() override { Install(GetParam().busConfig); }
};

TEST_P(ConsoleExitTest, ExitCodeFaultAndNothingAfterTheFailure) {
  const ExitCase& c = GetParam();
  const ConsoleRun run = Run(c.arguments + L" --json");
  EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
  const FlatJson fields = Fields(run);
  EXPECT_EQ(std::get<int64_t>(fields.at("exitCode")), static_cast<int64_t>(c.exitCode));
  if (c.fault.empty()) {
    EXPECT_TRUE(std::holds_alternative<std::nullptr_t>(fields.at("fault"))) << run.out;
  } else {
    EXPECT_EQ(std::get<std::string>(fields.at("fault")), c.fault);
  }
  const std::vector<std::string> calls = Calls();
  if (c.lastCall.empty()) {
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(run.err.empty());
  } else {
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls.back(), "_close_zvnt_brk@0");
    EXPECT_EQ(calls[calls.size() - 2], c.lastCall);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConsoleExitTest,
    ::testing::Values(
        ExitCase{"ScanTwoAxes", "", L"scan --port COM2", 0, "", "_get_axes@4"},
        ExitCase{"RenumberWithTwoAxes", "", L"set --port COM2 --axis 3 --new-axis 5", 7, "",
                 "_read_svmem@12 3 12"},
        ExitCase{"ConnectedNothingAnswers", "", L"show --port COM3 --axis 0", 4, "", "_get_axes@4"},
        ExitCase{"NoBus", "", L"scan --port COM9", 3, "", "_reopen_zvnt@0"},
        ExitCase{"WriteRefused", "refuse _write_svmem@12\n",
                 L"set --port COM1 --axis 0 --baud 57600 --delay 20", 5, "#0213",
                 "_write_svmem@12 0 9 19"},
        ExitCase{"StoreRefused", "refuse _memcmd_form3@24\n",
                 L"set --port COM1 --axis 0 --delay 20", 5, "#0221",
                 "_memcmd_form3@24 \"V5\" 0 0 0"},
        // The baud rate is written and stored but not kept: nothing after its read-back.
        ExitCase{"BaudRateNotKept", "not-stored 9\n",
                 L"set --port COM1 --axis 0 --baud 57600 --delay 20", 6, "", "_read_svmem@12 0 12"},
        ExitCase{"QueryRefused", "refuse _memcmd_form1@24\n", L"show --port COM1 --axis 0", 5,
                 "#0301", "_memcmd_form1@24 \"Q1\" 0 0 0"},
        ExitCase{"BadPortAbove255", "", L"scan --port COM256", 1, "", ""},
        ExitCase{"BadPortZero", "", L"scan --port COM0", 1, "", ""},
        ExitCase{"BadPortLeadingZero", "", L"show --port COM012 --axis 0", 1, "", ""},
        ExitCase{"BadPortAbove255OnSet", "", L"set --port COM1000 --axis 0 --delay 5", 1, "", ""},
        ExitCase{"BadAxis", "", L"show --port COM1 --axis 10", 1, "", ""},
        ExitCase{"BadBaud", "", L"set --port COM1 --axis 0 --baud 4800", 1, "", ""},
        ExitCase{"BadDelay", "", L"set --port COM1 --axis 0 --delay 99999999999", 1, "", ""},
        ExitCase{"MissingBackup", "", L"restore --port COM1 --axis 0 --file none.json", 1, "", ""},
        ExitCase{"UnknownCommand", "", L"flash --port COM1", 1, "", ""}),
    test::CaseName());

struct HighPortCase {
  const char* name;
  const wchar_t* typed;
  const char* port;  // as the library and the JSON get it
};

class ConsoleHighPortTest : public ConsoleProgramTest,
                            public ::testing::WithParamInterface<HighPortCase> {};

TEST_P(ConsoleHighPortTest, ReachesTheLibraryInTheInitCall) {
  const HighPortCase& c = GetParam();
  Install(std::string("axis ") + c.port + " 7\n");
  const ConsoleRun run = Run(std::wstring(L"scan --json --port ") + c.typed);
  ASSERT_EQ(run.exitCode, 0u) << run.out << run.err;
  EXPECT_EQ(std::get<std::string>(Fields(run).at("port")), c.port);
  EXPECT_NE(run.out.find(R"("axes":["7"])"), std::string::npos) << run.out;
  const std::string init = std::string("_init_zvnt_config@24 \"") + c.port + "\" 20 3 0 0 -> 1";
  const std::vector<std::string> log = program_.Log().Lines();
  EXPECT_NE(std::find(log.begin(), log.end(), init), log.end()) << init;
}

INSTANTIATE_TEST_SUITE_P(Ports, ConsoleHighPortTest,
                         ::testing::Values(HighPortCase{"Com100", L"COM100", "COM100"},
                                           HighPortCase{"Com200InLowerCase", L"com200", "COM200"},
                                           HighPortCase{"Com255", L"COM255", "COM255"}),
                         test::CaseName());

TEST_F(ConsoleProgramTest, BackupOfOneAxisRestoresOntoAnother) {
  Install("axis COM2 3 9=19 12=33\naxis COM2 A\n");
  const ConsoleRun backup = Run(L"backup --port COM2 --axis 3 --file axis3.json");
  ASSERT_EQ(backup.exitCode, 0u) << backup.out << backup.err;
  test::KeepJsonForSchemaCheck("backup", test::ReadBytes(File(L"axis3.json")));
  const ConsoleRun restore = Run(L"restore --port COM2 --axis A --file axis3.json --json");
  ASSERT_EQ(restore.exitCode, 0u) << restore.out << restore.err;
  const ConsoleRun show = Run(L"show --port COM2 --axis A --json");
  ASSERT_EQ(show.exitCode, 0u) << show.out << show.err;
  const FlatJson fields = Fields(show);
  EXPECT_EQ(std::get<int64_t>(fields.at("baudCode")), 19);
  EXPECT_EQ(std::get<int64_t>(fields.at("baudRate")), 57600);
  EXPECT_EQ(std::get<int64_t>(fields.at("responseDelay")), 33);
}

// A script asks for the version before anything else: it is answered without the library, in
// either spelling, and is the version every JSON answer carries.
TEST_F(ConsoleProgramTest, AnswersItsVersionWithoutTheLibrary) {
  DeleteFileW(File(L"ZVNTCOM.DLL").c_str());
  const ConsoleRun json = Run(L"version --json --tag SN-8");
  ASSERT_EQ(json.exitCode, 0u) << json.out << json.err;
  const FlatJson fields = Fields(json);
  EXPECT_EQ(std::get<std::string>(fields.at("command")), "version");
  EXPECT_FALSE(std::get<std::string>(fields.at("host")).empty());
  EXPECT_EQ(std::get<std::string>(fields.at("tag")), "SN-8");
  const std::string version = std::get<std::string>(fields.at("version"));
  EXPECT_TRUE(std::regex_match(version, std::regex(R"(\d+\.\d+\.\d+)"))) << version;
  for (const wchar_t* line : {L"--version", L"version"}) {
    const ConsoleRun text = Run(line);
    EXPECT_EQ(text.exitCode, 0u);
    EXPECT_EQ(text.out, version + "\n");
    EXPECT_EQ(text.err, "");
  }
  EXPECT_EQ(Run(L"--version --json").out.find("\"command\":\"version\""), 1u);
  EXPECT_NE(Run(L"--help").out.find("quorvelc version"), std::string::npos);
}

TEST_F(ConsoleProgramTest, WithoutTheLibraryItSaysWhereItLookedAndExitsTwo) {
  DeleteFileW(File(L"ZVNTCOM.DLL").c_str());
  const ConsoleRun run = Run(L"scan --port COM1 --json");
  EXPECT_EQ(run.exitCode, 2u);
  EXPECT_NE(run.err.find("ZVNTCOM.DLL was not found"), std::string::npos) << run.err;
  EXPECT_EQ(std::get<int64_t>(Fields(run).at("exitCode")), 2);

  // The unit is named in every answer, whatever ended the command.
  for (const wchar_t* line : {L"show --tag SN-77 --json --port COM1 --axis 0",
                              L"check --tag=SN-77 --json --port COM1 --all --file m.json",
                              L"show --tag SN-77 --json --port COM0 --axis 0"}) {
    const ConsoleRun tagged = Run(line);
    EXPECT_NE(tagged.exitCode, 0u);
    const FlatJson fields = Fields(tagged);
    ASSERT_TRUE(fields.count("tag")) << tagged.out;
    EXPECT_EQ(std::get<std::string>(fields.at("tag")), "SN-77");
  }
}

}  // namespace
}  // namespace quorvel
