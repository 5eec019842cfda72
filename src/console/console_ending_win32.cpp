#include "console/console_ending_win32.h"

#include <windows.h>

#include <csignal>
#include <cstdlib>
#include <exception>

namespace quorvel {
namespace {

ConsoleEnding* active = nullptr;

// Windows ends the process about 5 s after a close, log-off or shut-down event is delivered.
constexpr DWORD kCloseGraceMs = 4000;

// The process ends here, with this code, whatever its other threads are doing.
[[noreturn]] void EndProcessWith(int code) {
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
  for (;;) {
    Sleep(INFINITE);
  }
}

BOOL WINAPI OnControl(DWORD event) {
  ConsoleEnding* ending = ConsoleEnding::Active();
  if (ending == nullptr) {
    return FALSE;
  }
  ending->OnStopRequest();
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
    // The command stops before its next step, closes the bus and reports.
    return TRUE;
  }
  // The console is going away: the command has a few seconds to end by itself, then it is
  // ended here, in the middle of a library call that has not come back. Either way the process
  // ends here with the code that was printed: returning would let the system end it with a
  // code of its own (0 under Wine), which a script would read as success.
  if (!ending->WaitUntilEmitted(kCloseGraceMs)) {
    ending->EndFromOutside(exit_code::kInterrupted,
                           "interrupted: the console was closed while a library call was running",
                           "interrupted");
  }
  ending->EndAsEmitted();
}

void OnAbort(int) {
  if (ConsoleEnding* ending = ConsoleEnding::Active()) {
    ending->EndFromOutside(exit_code::kInternal, "internal error: the program aborted",
                           "internal error");
  }
  EndProcessWith(exit_code::kInternal);
}

[[noreturn]] void OnTerminate() {
  std::string what = "an unknown exception";
  if (const std::exception_ptr current = std::current_exception()) {
    try {
      std::rethrow_exception(current);
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
    }
  }
  if (ConsoleEnding* ending = ConsoleEnding::Active()) {
    ending->EndFromOutside(exit_code::kInternal, "internal error: " + what, "internal error");
  }
  EndProcessWith(exit_code::kInternal);
}

}  // namespace

void WriteStd(unsigned long which, const std::string& utf8) {
  if (utf8.empty()) {
    return;
  }
  HANDLE handle = GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
    return;
  }
  DWORD mode = 0;
  DWORD written = 0;
  if (GetConsoleMode(handle, &mode)) {
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                        length);
    WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
  } else {
    WriteFile(handle, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
  }
}

ConsoleEnding::ConsoleEnding() : emitted_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  active = this;
  // No box may wait for a click: not for a crash, not for a drive without a disk, not for a
  // file that cannot be opened. Crashes end through the program's own handler instead.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  // Ctrl+C too, even when whoever started the program had it ignored (a new process group).
  SetConsoleCtrlHandler(nullptr, FALSE);
  SetConsoleCtrlHandler(OnControl, TRUE);
  std::set_terminate(OnTerminate);
  std::signal(SIGABRT, OnAbort);
}

ConsoleEnding::~ConsoleEnding() {
  SetConsoleCtrlHandler(OnControl, FALSE);
  active = nullptr;
}

ConsoleEnding* ConsoleEnding::Active() { return active; }

void ConsoleEnding::SetEndNow(EndNow endNow) { endNow_ = std::move(endNow); }

int ConsoleEnding::Emit(const ConsoleResult& result) {
  if (claimed_.exchange(true)) {
    // Someone else is ending the process with its own result.
    for (;;) {
      Sleep(INFINITE);
    }
  }
  WriteStd(STD_OUTPUT_HANDLE, result.out);
  WriteStd(STD_ERROR_HANDLE, result.err);
  emittedCode_.store(result.exitCode);
  if (emitted_) {
    SetEvent(emitted_.Get());
  }
  return result.exitCode;
}

void ConsoleEnding::EndFromOutside(int exitCode, const std::string& message,
                                   const std::string& outcome) {
  EndProcessWith(AnswerFromOutside(exitCode, message, outcome));
}

int ConsoleEnding::AnswerFromOutside(int exitCode, const std::string& message,
                                     const std::string& outcome) {
  if (claimed_.load()) {
    // The command's own result is going out: let it, then end with its code.
    return WaitUntilEmitted(kCloseGraceMs) ? emittedCode_.load() : exitCode;
  }
  return Emit(endNow_ ? endNow_(exitCode, message, outcome)
                      : ConsoleFailure(false, exitCode, message, "", "", ""));
}

void ConsoleEnding::Exit(int code) {
  // This object outlives the call: std::exit does not return, so the caller's frame stays.
  std::exit(code);
}

void ConsoleEnding::EndAsEmitted() const { EndProcessWith(emittedCode_.load()); }

bool ConsoleEnding::WaitUntilEmitted(unsigned long timeoutMs) const {
  return emitted_ && WaitForSingleObject(emitted_.Get(), timeoutMs) == WAIT_OBJECT_0;
}

}  // namespace quorvel
