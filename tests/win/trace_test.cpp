// End to end: the trace of every library call, from quorvel.exe (/trace, or TRACE=1 in its
// settings file) and from quorvelc.exe (--trace F). The stand-in library logs every call it
// receives (polls included); the same scenario with and without the trace must send the same
// calls, and the trace must hold one line per call the library saw, in its order, with the same
// arguments and results. A library that crashes, or a call that never comes back, leaves the
// trace whole up to that call.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "common/case_name.h"
#include "console/exit_codes.h"
#include "console_run.h"
#include "platform/unique_handle_win32.h"
#include "program_folder.h"
#include "startup/last_chance_win32.h"
#include "windows/control_ids.h"

namespace quorvel {
namespace {

using namespace control_id;
using test::ConsoleOptions;
using test::ConsoleRun;
using test::Control;
using test::PrintTo;
using Lines = std::vector<std::string>;

// Every call is logged, and the set-up ends at a fixed pass: two runs make the same calls.
constexpr const char* kEveryCall = "log-polls all\nsetup 2 passes\n";

bool StartsWith(const std::string& text, const std::string& start) {
  return text.rfind(start, 0) == 0;
}

// The trace's call lines (its remarks left out).
Lines TraceCalls(const std::string& trace) {
  Lines calls;
  for (const std::string& line : test::Lines(trace)) {
    if (!line.empty() && !StartsWith(line, "# ")) {
      calls.push_back(line);
    }
  }
  return calls;
}

// A trace line's export and arguments, and the rest after " -> ".
struct TracedCall {
  std::string head;
  std::string result;  // empty for a call that never came back
};

TracedCall Parse(const std::string& line) {
  static const std::regex time(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} )");
  EXPECT_TRUE(std::regex_search(line, time)) << line;
  const std::string rest = line.size() > 24 ? line.substr(24) : std::string();
  const size_t arrow = rest.find(" -> ");
  if (arrow == std::string::npos) {
    return {rest, ""};
  }
  return {rest.substr(0, arrow), rest.substr(arrow + 4)};
}

// Each traced call against the call the library logged at the same place: the trace shows the
// same export with the same arguments (and the places written into as well) and the same result,
// a whole number of microseconds after it. A crash: " -> crash" in the library's log,
// " -> exception 0xC0000005" in the trace.
void ExpectTheLibrarysCalls(const Lines& trace, const Lines& libraryLog) {
  ASSERT_EQ(trace.size(), libraryLog.size());
  static const std::regex afterResult(
      R"(^(-?\d+|exception 0x[0-9A-F]{8})( [a-z0-9]+=\S+)* \d+us$)");
  for (size_t i = 0; i < trace.size(); ++i) {
    const TracedCall traced = Parse(trace[i]);
    const size_t arrow = libraryLog[i].find(" -> ");
    ASSERT_NE(arrow, std::string::npos) << libraryLog[i];
    const std::string head = libraryLog[i].substr(0, arrow);
    std::string result = libraryLog[i].substr(arrow + 4);
    result = result.substr(0, result.find(' '));
    EXPECT_TRUE(traced.head == head || StartsWith(traced.head, head + " "))
        << "call " << i << ": " << trace[i] << "\nthe library saw: " << libraryLog[i];
    const std::string expected = result == "crash" ? "exception 0xC0000005" : result;
    EXPECT_TRUE(StartsWith(traced.result, expected + " ")) << trace[i] << " / " << libraryLog[i];
    EXPECT_TRUE(std::regex_match(traced.result, afterResult)) << trace[i];
  }
}

// An environment variable of this process, and so of the programs it starts, for a while.
class ScopedVariable {
 public:
  ScopedVariable(const wchar_t* name, const std::wstring& value) : name_(name) {
    wchar_t old[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableW(name, old, MAX_PATH);
    had_ = length > 0 && length < MAX_PATH;
    old_ = had_ ? std::wstring(old, length) : std::wstring();
    SetEnvironmentVariableW(name, value.c_str());
  }
  ~ScopedVariable() { SetEnvironmentVariableW(name_, had_ ? old_.c_str() : nullptr); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const wchar_t* name_;
  bool had_ = false;
  std::wstring old_;
};

// The trace files of the window in that user folder.
std::vector<std::wstring> WindowTraces(const test::TempFolder& localAppData) {
  std::vector<std::wstring> files;
  const std::wstring folder = localAppData.File(L"Quorvel");
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    return files;
  }
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      files.push_back(folder + L"\\" + found.cFileName);
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return files;
}

// One run of the window program, its own user folder for the trace.
class WindowRun {
 public:
  WindowRun(const std::string& busConfig, const std::string& settings = "")
      : folder_(kEveryCall + busConfig) {
    if (!settings.empty()) {
      test::WriteBytes(folder_.Folder().File(L"quorvel.ini"), settings);
    }
  }

  void Start(const std::wstring& arguments = L"") {
    const ScopedVariable localAppData(L"LOCALAPPDATA", localAppData_.Path());
    run_ = folder_.Start(arguments);
    ASSERT_TRUE(run_->Started());
  }

  test::ProgramRun& Run() { return *run_; }
  const test::ProgramFolder& Folder() const { return folder_; }
  const test::TempFolder& LocalAppData() const { return localAppData_; }
  // The one trace the run wrote; empty when there is none.
  std::string Trace() const {
    const std::vector<std::wstring> traces = WindowTraces(localAppData_);
    EXPECT_LE(traces.size(), 1u);
    return traces.empty() ? std::string() : test::ReadBytes(traces.front());
  }

 private:
  test::ProgramFolder folder_;
  test::TempFolder localAppData_;
  std::unique_ptr<test::ProgramRun> run_;
};

// The search on COM1, a new baud rate, Exit; the axis window's title.
std::wstring SearchChangeAndExit(WindowRun& w) {
  HWND axisWindow = test::Search(w.Run(), 0);
  if (axisWindow == nullptr) {
    ADD_FAILURE() << "no axis window";
    return L"";
  }
  const std::wstring title = test::Text(axisWindow);
  SendMessageW(Control(axisWindow, kComboBaud), CB_SETCURSEL, 6, 0);
  SendNotifyMessageW(axisWindow, WM_COMMAND, MAKEWPARAM(kSetBaud, BN_CLICKED),
                     reinterpret_cast<LPARAM>(Control(axisWindow, kSetBaud)));
  DWORD_PTR answer = 0;
  SendMessageTimeoutW(axisWindow, WM_NULL, 0, 0, SMTO_NORMAL, test::kUiTimeoutMs, &answer);
  EXPECT_TRUE(w.Run().NoMessageBox());
  test::Click(Control(axisWindow, kCmdExit));
  EXPECT_EQ(w.Run().WaitForExit(), 0u);
  return title;
}

TEST(WindowTrace, OnByOptionOrSettingItSendsTheSameCallsAndTracesEachOfThem) {
  WindowRun off("");
  off.Start();
  const std::wstring title = SearchChangeAndExit(off);
  const Lines calls = off.Folder().Log().Lines();
  ASSERT_NE(std::find(calls.begin(), calls.end(), "_write_svmem@12 0 9 19 -> 1"), calls.end());
  EXPECT_TRUE(WindowTraces(off.LocalAppData()).empty()) << "a trace without being asked for";

  struct Way {
    const char* name;
    std::wstring arguments;
    std::string settings;
  };
  for (const Way& way :
       {Way{"option", L"/trace", ""}, Way{"setting", L"", "[Config]\r\nTRACE=1\r\n"}}) {
    SCOPED_TRACE(way.name);
    WindowRun on("", way.settings);
    on.Start(way.arguments);
    EXPECT_EQ(SearchChangeAndExit(on), title);
    EXPECT_EQ(on.Folder().Log().Lines(), calls);

    const std::vector<std::wstring> traces = WindowTraces(on.LocalAppData());
    ASSERT_EQ(traces.size(), 1u);
    const std::wstring name = traces.front().substr(traces.front().find_last_of(L'\\') + 1);
    EXPECT_TRUE(std::regex_match(name, std::wregex(LR"(trace-20\d{6}-\d{6}\.log)")))
        << ToUtf8(name);
    const std::string trace = on.Trace();
    ExpectTheLibrarysCalls(TraceCalls(trace), calls);
    const Lines lines = test::Lines(trace);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_TRUE(StartsWith(lines.front(), "# Quorvel ")) << lines.front();
    EXPECT_NE(lines.front().find("quorvel.exe"), std::string::npos) << lines.front();
    EXPECT_EQ(lines.back(), "# end");
  }
}

// A crash inside the library: the trace holds every call before it whole, the crashed call's
// name and arguments ended by the exception, and the close after it.
struct CrashCase {
  const char* name;
  const char* exportName;
  const char* config;
  bool (*reach)(WindowRun&);
  bool closedAfter;
};

bool StartSearch(WindowRun& w) { return test::PressSet(w.Run(), 0) != nullptr; }
bool ChangeBaudRate(WindowRun& w) {
  HWND axisWindow = test::Search(w.Run(), 0);
  if (axisWindow != nullptr) {
    test::Click(Control(axisWindow, kSetBaud));
  }
  return axisWindow != nullptr;
}
bool Exit(WindowRun& w) {
  HWND axisWindow = test::Search(w.Run(), 0);
  if (axisWindow != nullptr) {
    test::Click(Control(axisWindow, kCmdExit));
  }
  return axisWindow != nullptr;
}

class WindowTraceOfACrash : public ::testing::TestWithParam<CrashCase> {};

TEST_P(WindowTraceOfACrash, IsWholeUpToTheCallThatCrashed) {
  const CrashCase& c = GetParam();
  WindowRun w(c.config);
  w.Start(L"/trace");
  ASSERT_TRUE(c.reach(w));
  const test::MessageBoxContent box = test::CloseMessageBox(w.Run());
  EXPECT_NE(box.text.find(L"0xC0000005"), std::wstring::npos);
  EXPECT_EQ(w.Run().WaitForExit(), kExitBusLibraryFailed);

  const Lines log = w.Folder().Log().Lines();
  const Lines trace = TraceCalls(w.Trace());
  ExpectTheLibrarysCalls(trace, log);
  ASSERT_FALSE(trace.empty());
  const size_t crashed = c.closedAfter ? trace.size() - 2 : trace.size() - 1;
  EXPECT_NE(trace[crashed].find(" -> exception 0xC0000005 "), std::string::npos);
  EXPECT_TRUE(StartsWith(Parse(trace[crashed]).head, c.exportName)) << trace[crashed];
  if (c.closedAfter) {
    EXPECT_EQ(Parse(trace.back()).head, "_close_zvnt_brk@0");
  }
  // Ended by the crash: the program never let go of the trace.
  EXPECT_NE(test::Lines(w.Trace()).back(), "# end");
}

INSTANTIATE_TEST_SUITE_P(
    SomeExports, WindowTraceOfACrash,
    ::testing::Values(
        CrashCase{"Init", "_init_zvnt_config@24", "crash _init_zvnt_config@24 call 2\n",
                  StartSearch, true},
        CrashCase{"Read", "_read_svmem@12", "crash _read_svmem@12 call 2\n", StartSearch, true},
        CrashCase{"Store", "_memcmd_form3@24", "crash _memcmd_form3@24\n", ChangeBaudRate, true},
        CrashCase{"Close", "_close_zvnt_brk@0", "crash _close_zvnt_brk@0\n", Exit, false}),
    test::CaseName());

// quorvelc, the stand-in and their files in a folder of their own.
class ConsoleFolder {
 public:
  explicit ConsoleFolder(const std::string& busConfig)
      : program_(kEveryCall + busConfig, {L"quorvelc.exe"}) {}
  ConsoleRun Run(const std::wstring& arguments, const ConsoleOptions& options = {}) {
    return runner_.Run(arguments, options);
  }
  Lines LibraryLog() const { return program_.Log().Lines(); }
  std::string Read(const wchar_t* name) const {
    return test::ReadBytes(program_.Folder().File(name));
  }

 private:
  test::ProgramFolder program_;
  test::ConsoleRunner runner_{program_.Folder()};
};

constexpr const wchar_t* kSet =
    L"set --port COM1 --axis 0 --new-axis 3 --baud 57600 --delay 20 --json";

TEST(ConsoleTrace, ItSendsTheSameCallsAndTracesEachOfThemAppendingRunAfterRun) {
  ConsoleFolder off("axis COM1 0\n");
  const ConsoleRun without = off.Run(kSet);
  ASSERT_EQ(without.exitCode, 0u) << without.out << without.err;

  ConsoleFolder on("axis COM1 0\n");
  const ConsoleRun with = on.Run(std::wstring(kSet) + L" --trace service.log");
  EXPECT_EQ(with.exitCode, 0u) << with.err;
  EXPECT_EQ(with.out, without.out);
  EXPECT_EQ(with.err, "");
  const Lines calls = on.LibraryLog();
  EXPECT_EQ(calls, off.LibraryLog());
  ExpectTheLibrarysCalls(TraceCalls(on.Read(L"service.log")), calls);

  // A second command adds its own lines after the first one's.
  EXPECT_EQ(on.Run(L"show --port COM1 --axis 3 --trace service.log").exitCode, 0u);
  ExpectTheLibrarysCalls(TraceCalls(on.Read(L"service.log")), on.LibraryLog());
  Lines remarks;
  for (const std::string& line : test::Lines(on.Read(L"service.log"))) {
    if (StartsWith(line, "# ")) {
      remarks.push_back(line.substr(0, line.find(' ', 2)));
    }
  }
  EXPECT_EQ(remarks, (Lines{"# Quorvel", "# <date>", "# end", "# Quorvel", "# <date>", "# end"}));
}

TEST(ConsoleTrace, ATraceThatCannotBeWrittenIsSaidOnceAndTheCommandGoesOn) {
  ConsoleFolder folder("axis COM1 0\n");
  const ConsoleRun run =
      folder.Run(L"show --port COM1 --axis 0 --json --trace no-such-folder\\service.log");
  EXPECT_EQ(run.exitCode, 0u) << run.err;
  const FlatJson fields = test::Fields(run);
  EXPECT_EQ(std::get<std::string>(fields.at("trace")), "not written");
  EXPECT_EQ(std::get<int64_t>(fields.at("responseDelay")), 255);
  EXPECT_EQ(test::Lines(run.err),
            Lines{"quorvelc: the trace no-such-folder\\service.log could not be written"});
}

struct ConsoleCrashCase {
  const char* name;
  std::string exportName;
  std::wstring arguments;
  bool closedAfter;
};

class ConsoleTraceOfACrash : public ::testing::TestWithParam<ConsoleCrashCase> {};

TEST_P(ConsoleTraceOfACrash, IsWholeUpToTheCallThatCrashed) {
  const ConsoleCrashCase& c = GetParam();
  ConsoleFolder folder("axis COM1 0\ncrash " + c.exportName + "\n");
  const ConsoleRun run = folder.Run(c.arguments + L" --trace service.log");
  EXPECT_EQ(run.exitCode, static_cast<DWORD>(exit_code::kLibraryCrashed)) << run.err;
  const Lines trace = TraceCalls(folder.Read(L"service.log"));
  ExpectTheLibrarysCalls(trace, folder.LibraryLog());
  ASSERT_FALSE(trace.empty());
  const size_t crashed = c.closedAfter ? trace.size() - 2 : trace.size() - 1;
  EXPECT_TRUE(StartsWith(Parse(trace[crashed]).head, c.exportName)) << trace[crashed];
  EXPECT_NE(trace[crashed].find(" -> exception 0xC0000005 "), std::string::npos);
  if (c.closedAfter) {
    EXPECT_EQ(Parse(trace.back()).head, "_close_zvnt_brk@0");
    EXPECT_TRUE(StartsWith(Parse(trace.back()).result, "1 ")) << trace.back();
  }
  EXPECT_NE(test::Lines(folder.Read(L"service.log")).back(), "# end");
}

INSTANTIATE_TEST_SUITE_P(
    SomeExports, ConsoleTraceOfACrash,
    ::testing::Values(
        ConsoleCrashCase{"Init", "_init_zvnt_config@24", L"scan --port COM1", true},
        ConsoleCrashCase{"Exchange", "_exchg_2axes@8", L"set --port COM1 --axis 0 --new-axis 3",
                         true},
        ConsoleCrashCase{"Write", "_write_svmem@12", L"set --port COM1 --axis 0 --delay 20", true},
        ConsoleCrashCase{"Close", "_close_zvnt_brk@0", L"show --port COM1 --axis 0", false}),
    test::CaseName());

// A call that never comes back, and the program ended from outside while it is in the library:
// its name and arguments are in the file already, nothing after them.
TEST(ConsoleTrace, ACallThatNeverCameBackIsInTheFileWhenTheProgramIsEnded) {
  ConsoleFolder folder("axis COM1 0\ndelay _write_svmem@12 60000 ms\n");
  ConsoleOptions options;
  options.whileRunning = [&folder](DWORD processId) {
    const bool inTheCall = test::WaitFor([&folder] {
      return folder.Read(L"service.log").find("_write_svmem@12 0 12 20") != std::string::npos;
    });
    EXPECT_TRUE(inTheCall);
    const UniqueHandle process(OpenProcess(PROCESS_TERMINATE, FALSE, processId));
    ASSERT_TRUE(process);
    TerminateProcess(process.Get(), 42);
  };
  const ConsoleRun run =
      folder.Run(L"set --port COM1 --axis 0 --delay 20 --trace service.log", options);
  EXPECT_EQ(run.exitCode, 42u);
  const std::string trace = folder.Read(L"service.log");
  const Lines calls = TraceCalls(trace);
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(Parse(calls.back()).head, "_write_svmem@12 0 12 20");
  EXPECT_EQ(Parse(calls.back()).result, "");
  EXPECT_NE(trace.back(), '\n');
  const Lines before(calls.begin(), calls.end() - 1);
  const Lines log = folder.LibraryLog();
  ExpectTheLibrarysCalls(before, Lines(log.begin(), log.end() - 1));
}

}  // namespace
}  // namespace quorvel
