#include "startup/last_chance_win32.h"

#include <windows.h>

#include <atomic>
#include <cwchar>
#include <optional>
#include <string>

#include "startup/message_boxes.h"

namespace quorvel {

namespace {

// How long the library's close may take after a crash before the program ends without it.
constexpr DWORD kCloseWaitMs = 3000;
// 64-bit Windows swallows an exception that leaves a window callback unless this is cleared.
constexpr DWORD kProcessCallbackFilterEnabled = 0x1;

struct Installed {
  ZvntCallGuard* guard = nullptr;
  LastChanceEnding ending;
  LPTOP_LEVEL_EXCEPTION_FILTER previousFilter = nullptr;
  void* vectoredHandler = nullptr;
  std::atomic<bool> endingStarted{false};
};

// Exception handlers take no context: the one handler of the process lives here.
Installed installed;

bool IsError(DWORD code) { return (code & 0xC0000000u) == 0xC0000000u; }

DWORD WINAPI CloseLibrary(void* guard) {
  static_cast<const ZvntCallGuard*>(guard)->CloseAfterFault();
  return 0;
}

[[noreturn]] void EndProcess(unsigned code) {
  // Not ExitProcess: that would run the crashed library's own shutdown code.
  TerminateProcess(GetCurrentProcess(), code);
  for (;;) {
    Sleep(INFINITE);
  }
}

// A second fault on the way out (in the box, the output or the close) ends the program at once.
void EnterEnding(unsigned codeIfAgain) {
  if (installed.endingStarted.exchange(true)) {
    EndProcess(codeIfAgain);
  }
}

[[noreturn]] void EndAfterLibraryFault(const ZvntFault& fault) {
  EnterEnding(installed.ending.secondFaultCode);
  if (installed.guard != nullptr) {
    installed.guard->Stop();
  }
  EndProcess(installed.ending.libraryFault ? installed.ending.libraryFault(fault)
                                           : kExitBusLibraryFailed);
}

// Sees every exception first, before any handler of the library: notes it against the export
// in flight, and lets the search for a handler go on.
LONG CALLBACK NoteException(EXCEPTION_POINTERS* info) {
  if (installed.guard != nullptr && IsError(info->ExceptionRecord->ExceptionCode)) {
    installed.guard->NoteException(info->ExceptionRecord->ExceptionCode);
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

LONG WINAPI LastChance(EXCEPTION_POINTERS* info) {
  if (const auto fault =
          installed.guard != nullptr ? installed.guard->PendingFault() : std::nullopt) {
    EndAfterLibraryFault(*fault);
  }
  if (installed.ending.ownFault) {
    const auto code = static_cast<uint32_t>(info->ExceptionRecord->ExceptionCode);
    EnterEnding(installed.ending.secondFaultCode);
    EndProcess(installed.ending.ownFault(code));
  }
  return installed.previousFilter != nullptr ? installed.previousFilter(info)
                                             : EXCEPTION_CONTINUE_SEARCH;
}

void StopSwallowingCallbackExceptions() {
  using GetPolicyFn = BOOL(WINAPI*)(LPDWORD);
  using SetPolicyFn = BOOL(WINAPI*)(DWORD);
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  if (kernel == nullptr) {
    return;
  }
  // Windows 7 SP1 and later; where missing, the guard still finds the abandoned call.
  const auto getPolicy = reinterpret_cast<GetPolicyFn>(
      reinterpret_cast<void (*)()>(GetProcAddress(kernel, "GetProcessUserModeExceptionPolicy")));
  const auto setPolicy = reinterpret_cast<SetPolicyFn>(
      reinterpret_cast<void (*)()>(GetProcAddress(kernel, "SetProcessUserModeExceptionPolicy")));
  DWORD flags = 0;
  if (getPolicy != nullptr && setPolicy != nullptr && getPolicy(&flags)) {
    setPolicy(flags & ~kProcessCallbackFilterEnabled);
  }
}

}  // namespace

void CloseWhatCanBeClosed(const ZvntCallGuard& guard) {
  if (!guard.CloseIsSafe()) {
    return;
  }
  HANDLE thread = CreateThread(nullptr, 0, CloseLibrary,
                               const_cast<ZvntCallGuard*>(&guard), 0, nullptr);
  if (thread != nullptr) {
    WaitForSingleObject(thread, kCloseWaitMs);
    CloseHandle(thread);
  }
}

LastChanceEnding WindowEnding(const MainModule& shared, ZvntCallGuard& guard) {
  LastChanceEnding ending;
  ending.libraryFault = [&shared, &guard](const ZvntFault& fault) -> unsigned {
    const std::string name = fault.exportName != nullptr ? fault.exportName : "?";
    wchar_t code[16] = {};
    std::swprintf(code, 16, L"0x%08lX", static_cast<unsigned long>(fault.code));
    const MessageBoxSpec box =
        ExtraNotice(shared, ExtraText::LibraryFailed, {std::wstring(name.begin(), name.end()), code});
    // Task-modal: none of the program's windows takes input any more, but they still repaint.
    MessageBoxW(nullptr, box.text.c_str(), box.caption.c_str(),
                box.style | MB_TASKMODAL | MB_SETFOREGROUND);
    CloseWhatCanBeClosed(guard);
    return kExitBusLibraryFailed;
  };
  return ending;
}

LastChanceHandler::LastChanceHandler(ZvntCallGuard& guard, LastChanceEnding ending)
    : LastChanceHandler(std::move(ending)) {
  installed.guard = &guard;
  guard.SetAbandonedCallHandler([](const ZvntFault& fault) { EndAfterLibraryFault(fault); });
}

LastChanceHandler::LastChanceHandler(LastChanceEnding ending) {
  installed.ending = std::move(ending);
  StopSwallowingCallbackExceptions();
  installed.vectoredHandler = AddVectoredExceptionHandler(1, NoteException);
  installed.previousFilter = SetUnhandledExceptionFilter(LastChance);
}

LastChanceHandler::~LastChanceHandler() {
  SetUnhandledExceptionFilter(installed.previousFilter);
  if (installed.vectoredHandler != nullptr) {
    RemoveVectoredExceptionHandler(installed.vectoredHandler);
  }
  if (installed.guard != nullptr) {
    installed.guard->SetAbandonedCallHandler(nullptr);
  }
  installed.guard = nullptr;
  installed.ending = {};
  installed.vectoredHandler = nullptr;
  installed.previousFilter = nullptr;
}

}  // namespace quorvel
