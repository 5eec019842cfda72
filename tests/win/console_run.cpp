#include "console_run.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <optional>
#include <regex>

#include "platform/unique_handle_win32.h"

namespace quorvel::test {

// Output goes to files, not pipes: Wine's helper processes inherit a pipe and would keep it open
// long after the program has ended. For the same reason each run gets files of its own: the last
// run's may still be open for a moment, and reopening them would fail.
namespace {

// The environment of this process with `added` in front (a later entry of the same name is
// shadowed by the first).
std::wstring EnvironmentWith(const std::vector<std::wstring>& added) {
  std::wstring block;
  for (const std::wstring& entry : added) {
    block += entry + L'\0';
  }
  wchar_t* current = GetEnvironmentStringsW();
  for (const wchar_t* entry = current; entry != nullptr && *entry != L'\0';
       entry += wcslen(entry) + 1) {
    block += std::wstring(entry) + L'\0';
  }
  FreeEnvironmentStringsW(current);
  return block + L'\0';
}

// Its exit code, once it has ended: at most a minute (scaled), then it is ended here.
DWORD AwaitExit(const PROCESS_INFORMATION& process, const std::wstring& commandLine) {
  const UniqueHandle program(process.hProcess);
  const UniqueHandle thread(process.hThread);
  if (WaitForSingleObject(program.Get(), ScaledTimeout(60000)) != WAIT_OBJECT_0) {
    TerminateProcess(program.Get(), 99);
    ADD_FAILURE() << "the program did not end: " << ToUtf8(commandLine);
  }
  DWORD exitCode = STILL_ACTIVE;
  GetExitCodeProcess(program.Get(), &exitCode);
  return exitCode;
}

// Starts `commandLine` in `folder` with these standard output and error handles, which it
// inherits; nothing, and a failure, when it did not start. Wine, loaded by hundreds of starts at
// once, now and then fails one with an internal error before the program has run a line; that
// start is made again. Any other error is the test's.
std::optional<PROCESS_INFORMATION> StartProgram(const std::wstring& commandLine,
                                                const std::wstring& folder, HANDLE output,
                                                HANDLE error, DWORD flags, wchar_t* environment) {
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = output;
  startup.hStdError = error;
  std::wstring line = commandLine;
  PROCESS_INFORMATION process{};
  constexpr int kStartAttempts = 3;
  DWORD startError = 0;
  for (int attempt = 1; attempt <= kStartAttempts; ++attempt) {
    if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, flags, environment,
                       folder.c_str(), &startup, &process)) {
      return process;
    }
    startError = GetLastError();
    if (startError != ERROR_INTERNAL_ERROR) {
      break;
    }
    Sleep(ScaledTimeout(200));
  }
  ADD_FAILURE() << "cannot start " << ToUtf8(commandLine) << ": error " << startError;
  return std::nullopt;
}

}  // namespace

void KeepJsonForSchemaCheck(const std::string& kind, const std::string& text) {
  wchar_t folder[MAX_PATH] = {};
  if (GetEnvironmentVariableW(L"QUORVEL_JSON_SEEN", folder, MAX_PATH) == 0) {
    return;
  }
  static LONG kept = 0;
  const std::wstring name = std::wstring(folder) + L"\\" + std::wstring(kind.begin(), kind.end()) +
                            L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                            std::to_wstring(InterlockedIncrement(&kept)) + L".json";
  CreateDirectoryW(folder, nullptr);
  WriteBytes(name, text);
}

ConsoleRun ConsoleRunner::Run(const std::wstring& arguments, const ConsoleOptions& options) {
  ConsoleRun run =
      RunCommand(L"\"" + program_ + L"\" " + arguments, options);
  if (!run.out.empty() && run.out.front() == '{') {
    KeepJsonForSchemaCheck("output", run.out);
  }
  return run;
}

ConsoleRun ConsoleRunner::RunCommand(const std::wstring& commandLineText,
                                     const ConsoleOptions& options) {
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  const std::wstring runNumber = std::to_wstring(++runs_);
  const std::wstring outPath = folder_.File(L"stdout-" + runNumber + L".txt");
  const std::wstring errPath = folder_.File(L"stderr-" + runNumber + L".txt");
  UniqueHandle out(CreateFileW(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                               CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  UniqueHandle err(CreateFileW(errPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                               CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  ConsoleRun run;
  if (!out || !err) {
    ADD_FAILURE() << "cannot create the output files";
    return run;
  }
  std::wstring environment = EnvironmentWith(options.environment);
  const DWORD flags =
      CREATE_UNICODE_ENVIRONMENT | (options.ownConsole ? CREATE_NEW_CONSOLE : CREATE_NO_WINDOW);
  const std::optional<PROCESS_INFORMATION> process = StartProgram(
      commandLineText, folder_.Path(), out.Get(), err.Get(), flags, environment.data());
  // The program has its own copies; its output ends when it does.
  out.Reset();
  err.Reset();
  if (process) {
    if (options.whileRunning) {
      options.whileRunning(process->dwProcessId);
    }
    run.exitCode = AwaitExit(*process, commandLineText);
  }
  run.out = ReadBytes(outPath);
  run.err = ReadBytes(errPath);
  return run;
}

namespace {

// A console for this process alone, for as long as this lives; the standard handles the process
// had before are given back at the end.
class OwnConsole {
 public:
  OwnConsole()
      : in_(GetStdHandle(STD_INPUT_HANDLE)),
        out_(GetStdHandle(STD_OUTPUT_HANDLE)),
        err_(GetStdHandle(STD_ERROR_HANDLE)) {
    FreeConsole();
    ready_ = AllocConsole() != FALSE;
  }
  ~OwnConsole() {
    FreeConsole();
    SetStdHandle(STD_INPUT_HANDLE, in_);
    SetStdHandle(STD_OUTPUT_HANDLE, out_);
    SetStdHandle(STD_ERROR_HANDLE, err_);
  }
  OwnConsole(const OwnConsole&) = delete;
  OwnConsole& operator=(const OwnConsole&) = delete;

  bool Ready() const { return ready_; }

 private:
  HANDLE in_;
  HANDLE out_;
  HANDLE err_;
  bool ready_ = false;
};

std::vector<std::wstring> RowsWithText(HANDLE screen) {
  std::vector<std::wstring> rows;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(screen, &info)) {
    ADD_FAILURE() << "cannot read the console's size";
    return rows;
  }
  const auto width = static_cast<DWORD>(info.dwSize.X);
  for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
    std::wstring row(width, L' ');
    DWORD read = 0;
    ReadConsoleOutputCharacterW(screen, row.data(), width, COORD{0, y}, &read);
    row.resize(read);
    row.erase(row.find_last_not_of(L' ') + 1);
    if (!row.empty()) {
      rows.push_back(row);
    }
  }
  return rows;
}

}  // namespace

DWORD ConsoleRunner::RunOnConsole(const std::wstring& arguments,
                                  std::vector<std::wstring>& screen) {
  screen.clear();
  const OwnConsole console;
  if (!console.Ready()) {
    ADD_FAILURE() << "no console: " << GetLastError();
    return STILL_ACTIVE;
  }
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  const UniqueHandle buffer(CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE,
                                                      FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                                      CONSOLE_TEXTMODE_BUFFER, nullptr));
  if (!buffer) {
    ADD_FAILURE() << "no console screen buffer: " << GetLastError();
    return STILL_ACTIVE;
  }
  const std::wstring commandLine = L"\"" + program_ + L"\" " + arguments;
  DWORD exitCode = STILL_ACTIVE;
  if (const auto process =
          StartProgram(commandLine, folder_.Path(), buffer.Get(), buffer.Get(), 0, nullptr)) {
    exitCode = AwaitExit(*process, commandLine);
    screen = RowsWithText(buffer.Get());
  }
  return exitCode;
}

FlatJson Fields(const ConsoleRun& run) {
  const std::string flat =
      std::regex_replace(run.out, std::regex(R"(,"[A-Za-z]+":\[[^\]]*\])"), "");
  const auto object = ParseFlatJson(flat);
  EXPECT_TRUE(object.has_value()) << run.out << run.err;
  return object.value_or(FlatJson{});
}

}  // namespace quorvel::test
