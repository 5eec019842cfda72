// quorvelc where nobody watches it: the line's station script run by the system's command
// interpreter, a log that several stations share, and the endings that a script must never
// read as success (a crash inside the library, an operator's Ctrl+Break).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <regex>
#include <set>
#include <thread>
#include <tuple>

#include "common/case_name.h"
#include "console/exit_codes.h"
#include "console/json_text.h"
#include "console_run.h"
#include "platform/unique_handle_win32.h"
#include "program_folder.h"

namespace quorvel {
namespace {

using test::ConsoleOptions;
using test::ConsoleRun;
using test::Fields;
using test::PrintTo;

// quorvelc, the stand-in and the station script in a folder of their own.
class Station {
 public:
  explicit Station(const std::string& busConfig)
      : program_("setup 2 passes\n" + busConfig, {L"quorvelc.exe", L"station.cmd"}) {}

  const test::TempFolder& Folder() const { return program_.Folder(); }
  const test::CallLog& Log() const { return program_.Log(); }
  test::ConsoleRunner& Runner() { return runner_; }

  // The library calls, without the set-up polling and without their results.
  std::vector<std::string> Calls() const { return Log().CallsWithoutResults(); }

 private:
  test::ProgramFolder program_;
  test::ConsoleRunner runner_{program_.Folder()};
};

struct ScriptCase {
  const char* name;
  std::string busConfig;
  std::vector<std::wstring> environment;
  int quorvelcExit;  // of the command that failed, as its JSON answer says; 0: the unit passes
  const char* failedStep = "set";  // "set" or "backup"
  // A folder where the backup file would go, so that it cannot be written.
  bool backupFileBlocked = false;
};

class StationScriptTest : public ::testing::TestWithParam<ScriptCase> {};

// The script exactly as the README shows it, run by cmd: its success branch for a good unit
// only, whatever else happens.
TEST_P(StationScriptTest, TakesItsSuccessBranchOnlyForAGoodUnit) {
  const ScriptCase& c = GetParam();
  Station station(c.busConfig);
  std::vector<std::wstring> environment = {L"PORT=COM12", L"LOG=line3.jsonl"};
  environment.insert(environment.begin(), c.environment.begin(), c.environment.end());
  ConsoleOptions options;
  options.environment = environment;
  if (c.backupFileBlocked) {
    ASSERT_TRUE(CreateDirectoryW(station.Folder().File(L"SN-0042.json").c_str(), nullptr));
  }
  const ConsoleRun run = station.Runner().RunCommand(L"cmd.exe /c station.cmd SN-0042", options);
  const std::string step = c.failedStep;
  const std::string answerFile = step == "set" ? "SN-0042.result.json" : "SN-0042.backup.json";
  const std::string result = test::ReadBytes(
      station.Folder().File(std::wstring(answerFile.begin(), answerFile.end())));
  test::KeepJsonForSchemaCheck("output", result);
  ASSERT_FALSE(result.empty()) << run.out << run.err;
  if (c.quorvelcExit == exit_code::kDone) {
    EXPECT_EQ(run.exitCode, 0u) << run.out << run.err;
    EXPECT_NE(run.out.find("PASSED SN-0042"), std::string::npos) << run.out;
    const std::string backup = test::ReadBytes(station.Folder().File(L"SN-0042.json"));
    test::KeepJsonForSchemaCheck("backup", backup);
    EXPECT_NE(backup.find(R"("axis":"3","baudCode":19,"responseDelay":20)"), std::string::npos)
        << backup;
    test::KeepJsonForSchemaCheck("log-line",
                                 test::ReadBytes(station.Folder().File(L"line3.jsonl")));
  } else {
    EXPECT_EQ(run.exitCode, 1u) << run.out << run.err;
    EXPECT_NE(run.out.find("FAILED SN-0042 at " + step + " (quorvelc exit code " +
                           std::to_string(c.quorvelcExit) + "): see " + answerFile),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("PASSED"), std::string::npos) << run.out;
    EXPECT_EQ(std::get<int64_t>(test::Fields({0, result, ""}).at("exitCode")), c.quorvelcExit)
        << result;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StationScriptTest,
    ::testing::Values(
        ScriptCase{"GoodUnit", "axis COM12 0\n", {}, exit_code::kDone},
        ScriptCase{"LibraryCrashAfterTheRenumbering", "axis COM12 0\ncrash _write_svmem@12\n", {},
                   exit_code::kLibraryCrashed},
        ScriptCase{"BaudRateNotKept", "axis COM12 0\nnot-stored 9\n", {}, exit_code::kNotKept},
        ScriptCase{"NoBus", "", {L"PORT=COM13"}, exit_code::kNoConnection},
        ScriptCase{"AxisDoesNotAnswer", "axis COM12 5\n", {}, exit_code::kNoAnswer},
        ScriptCase{"TwoAxesAnswer", "axis COM12 0\naxis COM12 5\n", {}, exit_code::kSeveralAxes},
        ScriptCase{"LogCannotBeWritten", "axis COM12 0\n", {L"LOG=no-such-folder\\line3.jsonl"},
                   exit_code::kUsage},
        ScriptCase{"BackupCannotBeWritten", "axis COM12 0\n", {}, exit_code::kFileNotWritten,
                   "backup", true}),
    test::CaseName());

struct CrashCase {
  const char* name;
  std::string exportName;
  std::wstring arguments;
  std::string changes;  // the JSON's list; empty: the command has none
  bool closed;          // whether the close was tried after the crash
};

// Every kind of exception a library may let out of an export, as the stand-in raises it, and
// the codes the output may name for it (a C++ exception's code depends on the compiler that
// built the library).
struct ExceptionKind {
  const char* name;
  const char* config;  // after "as" in a crash line
  std::vector<std::string> codes;
};

const ExceptionKind kExceptionKinds[] = {
    {"AccessViolation", "access-violation", {"0xC0000005"}},
    {"CppException", "cpp-exception", {"0x20474343", "0xE06D7363"}},
    {"Breakpoint", "breakpoint", {"0x80000003"}},
    {"StackOverflow", "stack-overflow", {"0xC00000FD"}},
};

bool NamesOneOf(const std::string& text, const std::vector<std::string>& codes) {
  return std::any_of(codes.begin(), codes.end(), [&text](const std::string& code) {
    return text.find("(exception " + code + ")") != std::string::npos;
  });
}

using CrashKindCase = std::tuple<CrashCase, ExceptionKind>;

class ConsoleCrashTest : public ::testing::TestWithParam<CrashKindCase> {};

// Any exception inside any export: exit 8 naming the export and the exception, one JSON object
// with what was changed before it, the bus closed unless the close is what crashed, and no
// crash report or dialog.
TEST_P(ConsoleCrashTest, EndsWithItsOwnCodeNamingTheExportAndTheChangesBeforeIt) {
  const auto& [c, kind] = GetParam();
  Station station("axis COM1 0\ncrash " + c.exportName + " as " + kind.config + "\n");
  const ConsoleRun run = station.Runner().Run(c.arguments + L" --json --log l.jsonl");
  EXPECT_EQ(run.exitCode, static_cast<DWORD>(exit_code::kLibraryCrashed)) << run.out << run.err;
  const FlatJson fields = Fields(run);
  EXPECT_EQ(std::get<int64_t>(fields.at("exitCode")), exit_code::kLibraryCrashed);
  const std::string error = std::get<std::string>(fields.at("error"));
  EXPECT_NE(error.find("inside " + c.exportName), std::string::npos) << run.out;
  EXPECT_TRUE(NamesOneOf(error, kind.codes)) << error;
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << run.out;
  if (!c.changes.empty()) {
    EXPECT_NE(run.out.find(R"("changes":)" + c.changes), std::string::npos) << run.out;
  }
  // The crashed call is logged first, with "crash" as its result; a close after it is another.
  const std::vector<std::string> log = station.Log().Lines();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back().rfind("_close_zvnt_brk@0 -> ", 0) == 0 &&
                log.back().find("-> crash") == std::string::npos,
            c.closed)
      << log.back();
  const auto closes = std::count_if(log.begin(), log.end(), [](const std::string& line) {
    return line.rfind("_close_zvnt_brk@0", 0) == 0;
  });
  EXPECT_EQ(closes, 1);
  // Neither Wine's crash report nor a system message: only quorvelc's own line.
  EXPECT_EQ(run.err.find("nhandled"), std::string::npos) << run.err;
  EXPECT_EQ(test::Lines(run.err).size(), 1u) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConsoleCrashTest,
    ::testing::Combine(
        ::testing::Values(
            CrashCase{"Reopen", "_reopen_zvnt@0", L"scan --port COM1", "", true},
            CrashCase{"Init", "_init_zvnt_config@24", L"scan --port COM1", "", true},
            CrashCase{"GetAxes", "_get_axes@4", L"show --port COM1 --axis 0", "", true},
            CrashCase{"Query", "_memcmd_form1@24", L"set --port COM1 --axis 0 --delay 20", "[]",
                      true},
            CrashCase{"Read", "_read_svmem@12", L"show --port COM1 --axis 0", "", true},
            CrashCase{"Renumber", "_cmd_unform@20", L"set --port COM1 --axis 0 --new-axis 3",
                      R"([{"axis":"3","setting":"axis","old":"0","new":"3","readBack":null,"outcome":"library failed"}])",
                      true},
            CrashCase{"Exchange", "_exchg_2axes@8", L"set --port COM1 --axis 0 --new-axis 3",
                      R"([{"axis":"3","setting":"axis","old":"0","new":"3","readBack":null,"outcome":"library failed"}])",
                      true},
            CrashCase{"WriteAfterTheRenumbering", "_write_svmem@12",
                      L"set --port COM1 --axis 0 --new-axis 3 --baud 57600",
                      R"([{"axis":"3","setting":"axis","old":"0","new":"3","readBack":"3","outcome":"verified"},)"
                      R"({"axis":"3","setting":"baudCode","old":4,"new":19,"readBack":null,"outcome":"library failed"}])",
                      true},
            CrashCase{"Store", "_memcmd_form3@24", L"set --port COM1 --axis 0 --delay 20",
                      R"([{"axis":"0","setting":"responseDelay","old":255,"new":20,"readBack":null,"outcome":"library failed"}])",
                      true},
            CrashCase{"Reload", "_load_param@4", L"set --port COM1 --axis 0 --delay 20",
                      R"([{"axis":"0","setting":"responseDelay","old":255,"new":20,"readBack":null,"outcome":"library failed"}])",
                      true},
            CrashCase{"Close", "_close_zvnt_brk@0", L"show --port COM1 --axis 0", "", false}),
        ::testing::ValuesIn(kExceptionKinds)),
    [](const ::testing::TestParamInfo<CrashKindCase>& row) {
      return std::string(std::get<0>(row.param).name) + std::get<1>(row.param).name;
    });

// A second fault on the way out, after a crash in the middle of a change: in the close itself,
// or on the thread the library lets the port go on after the close. The answer and the change's
// log line are out before anything that can fault again; exactly one JSON object, and 8.
struct SecondFaultCase {
  const char* name;
  std::string busConfig;  // after the crash in the write
  bool needsPort;         // the library opens the port: one the prefix maps
};

class ConsoleSecondFaultTest : public ::testing::TestWithParam<SecondFaultCase> {};

TEST_P(ConsoleSecondFaultTest, StillGivesOneAnswerOneLogLineAndEight) {
  const SecondFaultCase& c = GetParam();
  std::wstring port = L"COM1";
  if (c.needsPort) {
    wchar_t mapped[16] = {};
    if (GetEnvironmentVariableW(L"QUORVEL_TEST_PORTS", mapped, 16) == 0) {
      GTEST_SKIP() << "the test ports are not mapped in this prefix";
    }
    port = L"COM7";
  }
  Station station("axis " + ToUtf8(port) + " 0\ncrash _write_svmem@12\n" + c.busConfig);
  const ConsoleRun run = station.Runner().Run(L"set --port " + port +
                                              L" --axis 0 --delay 20 --json --log l.jsonl");
  EXPECT_EQ(run.exitCode, static_cast<DWORD>(exit_code::kLibraryCrashed)) << run.out << run.err;
  // One object, on one line, and nothing else; Fields parses it.
  ASSERT_EQ(test::Lines(run.out).size(), 1u) << run.out << run.err;
  EXPECT_EQ(run.out.front(), '{');
  EXPECT_EQ(run.out.substr(run.out.size() - 2), "}\n");
  const FlatJson fields = Fields(run);
  EXPECT_EQ(std::get<int64_t>(fields.at("exitCode")), exit_code::kLibraryCrashed);
  EXPECT_NE(std::get<std::string>(fields.at("error")).find("inside _write_svmem@12"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find(
                R"("changes":[{"axis":"0","setting":"responseDelay","old":255,"new":20,"readBack":null,"outcome":"library failed"}])"),
            std::string::npos)
      << run.out;
  const std::string log = test::ReadBytes(station.Folder().File(L"l.jsonl"));
  test::KeepJsonForSchemaCheck("log-line", log);
  const std::vector<std::string> lines = test::Lines(log);
  ASSERT_EQ(lines.size(), 1u) << log;
  EXPECT_NE(lines[0].find(R"("setting":"responseDelay","old":255,"new":20,"readBack":null,"outcome":"library failed")"),
            std::string::npos)
      << lines[0];
  // The close was tried after the answer.
  const std::vector<std::string> calls = station.Calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back(), "_close_zvnt_brk@0");
  EXPECT_EQ(run.err.find("nhandled"), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConsoleSecondFaultTest,
    ::testing::Values(
        SecondFaultCase{"InTheClose", "crash _close_zvnt_brk@0\n", false},
        SecondFaultCase{"InTheCloseAsAStackOverflow", "crash _close_zvnt_brk@0 as stack-overflow\n",
                        false},
        SecondFaultCase{"OnTheThreadThatLetsThePortGo",
                        "release-port 0 ms\ncrash release-thread\n", true},
        SecondFaultCase{"OnTheThreadThatLetsThePortGoAsACppException",
                        "release-port 0 ms\ncrash release-thread as cpp-exception\n", true}),
    test::CaseName());

TEST(ConsoleCrash, TheLogKeepsEveryChangeUpToTheOneThatCrashed) {
  Station station("axis COM1 0\ncrash _write_svmem@12 call 2\n");
  const ConsoleRun run = station.Runner().Run(
      L"set --port COM1 --axis 0 --baud 57600 --delay 20 --log l.jsonl --tag SN-1");
  EXPECT_EQ(run.exitCode, static_cast<DWORD>(exit_code::kLibraryCrashed)) << run.err;
  const std::string log = test::ReadBytes(station.Folder().File(L"l.jsonl"));
  test::KeepJsonForSchemaCheck("log-line", log);
  const std::vector<std::string> lines = test::Lines(log);
  ASSERT_EQ(lines.size(), 2u) << log;
  EXPECT_NE(lines[0].find(R"("setting":"baudCode","old":4,"new":19,"readBack":19,"outcome":"verified")"),
            std::string::npos);
  EXPECT_NE(lines[1].find(R"("setting":"responseDelay","old":255,"new":20,"readBack":null,"outcome":"library failed")"),
            std::string::npos);
}

// Ctrl+C pressed in the console the program runs in.
class ConsoleInterruptTest : public ::testing::Test {
 protected:
  // The program runs in a console of its own; the test joins it just long enough to press
  // Ctrl+C there, as an operator would: once, or again and again until the program has ended.
  static void PressCtrlC(DWORD processId, bool untilItEnds = false) {
    UniqueHandle program(OpenProcess(SYNCHRONIZE, FALSE, processId));
    ASSERT_TRUE(program) << GetLastError();
    FreeConsole();
    ASSERT_TRUE(AttachConsole(processId)) << GetLastError();
    SetConsoleCtrlHandler(nullptr, TRUE);
    UniqueHandle input(CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                   nullptr));
    ASSERT_TRUE(input) << GetLastError();
    INPUT_RECORD keys[2] = {};
    for (int i = 0; i < 2; ++i) {
      keys[i].EventType = KEY_EVENT;
      keys[i].Event.KeyEvent.bKeyDown = i == 0;
      keys[i].Event.KeyEvent.wRepeatCount = 1;
      keys[i].Event.KeyEvent.wVirtualKeyCode = 'C';
      keys[i].Event.KeyEvent.uChar.UnicodeChar = 3;
      keys[i].Event.KeyEvent.dwControlKeyState = LEFT_CTRL_PRESSED;
    }
    const DWORD deadline = GetTickCount() + static_cast<DWORD>(test::ScaledTimeout(30000));
    do {
      DWORD written = 0;
      if (!WriteConsoleInputW(input.Get(), keys, 2, &written)) {
        break;  // the console went away with the program
      }
    } while (untilItEnds && WaitForSingleObject(program.Get(), 2) == WAIT_TIMEOUT &&
             static_cast<LONG>(GetTickCount() - deadline) < 0);
    // Closed while this process is still in the program's console, then left.
    input.Reset();
    program.Reset();
    FreeConsole();
  }

  // quorvelc with these arguments in a console of its own, where Ctrl+C is pressed once the
  // library has been asked for a call that starts with `call`.
  static ConsoleRun RunAndPressCtrlC(Station& station, const std::string& call,
                                     const std::wstring& arguments, bool untilItEnds = false) {
    ConsoleOptions options;
    options.ownConsole = true;
    options.whileRunning = [&station, call, untilItEnds](DWORD processId) {
      ASSERT_TRUE(station.Log().WaitForLine(call, 20000));
      PressCtrlC(processId, untilItEnds);
    };
    return station.Runner().Run(arguments, options);
  }
};

TEST_F(ConsoleInterruptTest, CtrlCDuringTheSearchClosesTheBusWithNothingChanged) {
  Station station("setup 60000 ms\naxis COM1 0\n");
  const ConsoleRun run = RunAndPressCtrlC(station, "_init_zvnt_config@24",
                                         L"set --port COM1 --axis 0 --baud 57600 --json");
  EXPECT_EQ(run.exitCode, static_cast<DWORD>(exit_code::kInterrupted)) << run.out << run.err;
  EXPECT_NE(run.out.find(R"("changes":[])"), std::string::npos) << run.out;
  EXPECT_NE(std::get<std::string>(Fields(run).at("error")).find("interrupted during the search"),
            std::string::npos);
  const std::vector<std::string> calls = station.Calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back(), "_close_zvnt_brk@0");
}

// An operator who presses Ctrl+C again while the program is ending, or a console that delivers
// one key twice: the process still ends with the code it printed, never with one of the system's.
TEST_F(ConsoleInterruptTest, CtrlCPressedAgainAndAgainLeavesTheCodeThatWasPrinted) {
  for (int round = 0; round < 5; ++round) {
    Station station("setup 60000 ms\naxis COM1 0\n");
    const ConsoleRun run = RunAndPressCtrlC(station, "_init_zvnt_config@24",
                                           L"set --port COM1 --axis 0 --baud 57600 --json", true);
    ASSERT_EQ(run.exitCode, static_cast<DWORD>(exit_code::kInterrupted))
        << "round " << round << ": " << run.out << run.err;
    EXPECT_EQ(std::get<int64_t>(Fields(run).at("exitCode")), exit_code::kInterrupted) << run.out;
  }
}

TEST_F(ConsoleInterruptTest, CtrlCDuringAChangeLetsItEndAndBeginsNoOther) {
  // Each "V5" takes long enough for the key to arrive while the baud rate's is under way, also
  // in the much slower emulated 32-bit PC.
  Station station("axis COM1 0\ndelay _memcmd_form3@24 " +
                  std::to_string(test::ScaledTimeout(1500)) + " ms\n");
  const ConsoleRun run = RunAndPressCtrlC(
      station, "_write_svmem@12 0 9", L"set --port COM1 --axis 0 --baud 57600 --delay 20 --json");
  EXPECT_EQ(run.exitCode, static_cast<DWORD>(exit_code::kInterrupted)) << run.out << run.err;
  EXPECT_NE(run.out.find(
                R"("changes":[{"axis":"0","setting":"baudCode","old":4,"new":19,"readBack":19,"outcome":"verified"}])"),
            std::string::npos)
      << run.out;
  const std::vector<std::string> calls = station.Calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "_write_svmem@12 0 12 20"), 0);
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back(), "_close_zvnt_brk@0");
}

// Several stations append to one log on a shared folder at the same time: every line arrives
// whole, none is lost, and each is a JSON object of its own.
TEST(SharedLog, FourStationsAppendingAtOnceLoseAndSplitNoLine) {
  // 250 changes a station; the emulated 32-bit PC, ten times slower, makes a tenth of them.
  const int runs = test::ScaledTimeout(1) > 1 ? 13 : 125;
  test::TempFolder shared;
  const std::wstring log = shared.File(L"line.jsonl");
  std::vector<std::unique_ptr<Station>> stations;
  for (int s = 0; s < 4; ++s) {
    stations.push_back(std::make_unique<Station>("setup 0 passes\naxis COM1 0\n"));
    test::WriteBytes(stations.back()->Folder().File(L"zvntsim.cfg"), "setup 0 passes\naxis COM1 0\n");
  }
  std::array<std::vector<std::string>, 4> failures;
  std::vector<std::thread> threads;
  for (int s = 0; s < 4; ++s) {
    threads.emplace_back([&, s] {
      for (int i = 0; i < runs; ++i) {
        const std::wstring tag = L"S" + std::to_wstring(s) + L"-" + std::to_wstring(i);
        const ConsoleRun run = stations[static_cast<size_t>(s)]->Runner().Run(
            L"set --port COM1 --axis 0 --baud " + std::wstring(i % 2 ? L"57600" : L"9600") +
            L" --delay " + std::to_wstring(i) + L" --log \"" + log + L"\" --tag " + tag);
        if (run.exitCode != 0) {
          failures[static_cast<size_t>(s)].push_back(ToUtf8(tag) + ": " + run.err);
        }
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  for (const auto& station : failures) {
    EXPECT_TRUE(station.empty()) << station.front();
  }
  const std::string text = test::ReadBytes(log);
  test::KeepJsonForSchemaCheck("log-line", text);
  const std::vector<std::string> lines = test::Lines(text);
  EXPECT_EQ(lines.size(), static_cast<size_t>(4 * runs * 2));
  std::set<std::string> seen;
  const std::regex tagged(R"re("tag":"(S\d-\d+)".*"setting":"(\w+)")re");
  for (const std::string& line : lines) {
    const auto object = ParseFlatJson(line);
    ASSERT_TRUE(object.has_value()) << line;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(line, m, tagged)) << line;
    EXPECT_TRUE(seen.insert(m[1].str() + " " + m[2].str()).second) << line;
  }
  EXPECT_EQ(seen.size(), static_cast<size_t>(4 * runs * 2));
}

// The small drive that map-small-drive mapped as S: (a 64 KiB tmpfs); none elsewhere.
std::optional<std::wstring> SmallDrive(std::string& why) {
  ULARGE_INTEGER total{};
  if (!GetDiskFreeSpaceExW(L"S:\\", nullptr, &total, nullptr)) {
    why = "no drive S: (tests/win/map-small-drive maps one where a tmpfs can be mounted)";
    return std::nullopt;
  }
  if (total.QuadPart > 1024 * 1024) {
    why = "S: is not the small drive of tests/win/map-small-drive";
    return std::nullopt;
  }
  return L"S:\\quorvel-full-log";
}

// A station whose line was cut by a full disk leaves a line without its end; the next station
// starts its line on a line of its own, so that only the cut one cannot be read.
TEST(SharedLog, ALineCutByAFullDiskSpoilsNoOtherLine) {
  std::string why;
  const auto folder = SmallDrive(why);
  if (!folder) {
    GTEST_SKIP() << why;
  }
  const std::wstring log = *folder + L"\\line.jsonl";
  const std::wstring filler = *folder + L"\\filler";
  DeleteFileW(log.c_str());
  DeleteFileW(filler.c_str());
  CreateDirectoryW(folder->c_str(), nullptr);
  Station station("setup 0 passes\naxis COM1 0\n");
  auto change = [&](int delay) {
    return station.Runner().Run(L"set --port COM1 --axis 0 --delay " + std::to_wstring(delay) +
                                L" --tag ST-" + std::to_wstring(delay) + L" --log " + log);
  };
  const ConsoleRun first = change(11);
  ASSERT_EQ(first.exitCode, 0u) << first.err;
  const std::string line = test::ReadBytes(log);
  ASSERT_GT(line.size(), 100u);

  // Whole lines until the last page of the file has less room than a line, then a file that
  // takes every other page.
  constexpr size_t kPage = 4096;
  std::string text = line;
  while (kPage - text.size() % kPage >= line.size() - 60) {
    text += line;
  }
  test::WriteBytes(log, text);
  UniqueHandle fill(CreateFileW(filler.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(fill);
  const std::string page(kPage, 'x');
  DWORD written = kPage;
  for (int i = 0; i < 64 && written == kPage; ++i) {
    if (!WriteFile(fill.Get(), page.data(), kPage, &written, nullptr)) {
      break;
    }
  }
  fill.Reset();

  const ConsoleRun cut = change(12);
  EXPECT_EQ(cut.exitCode, static_cast<DWORD>(exit_code::kFileNotWritten)) << cut.err;
  const std::string afterCut = test::ReadBytes(log);
  ASSERT_GT(afterCut.size(), text.size()) << "the line was not cut but left out";
  ASSERT_NE(afterCut.back(), '\n');

  ASSERT_TRUE(DeleteFileW(filler.c_str()));
  const ConsoleRun next = change(13);
  EXPECT_EQ(next.exitCode, 0u) << next.err;

  const std::vector<std::string> lines = test::Lines(test::ReadBytes(log));
  std::string whole;
  size_t unreadable = 0;
  for (const std::string& each : lines) {
    if (ParseJsonObject(each).has_value()) {
      whole += each + "\n";
    } else {
      ++unreadable;
      EXPECT_EQ(afterCut.substr(text.size()), each) << "only the cut line may be unreadable";
    }
  }
  EXPECT_EQ(unreadable, 1u);
  test::KeepJsonForSchemaCheck("log-line", whole);
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find(R"("tag":"ST-13")"), std::string::npos) << lines.back();
  EXPECT_EQ(test::Lines(whole).size(), text.size() / line.size() + 1);
  DeleteFileW(log.c_str());
  RemoveDirectoryW(folder->c_str());
}

}  // namespace
}  // namespace quorvel
