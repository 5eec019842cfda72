#include "startup/last_chance_win32.h"

#include <windows.h>

#include <atomic>
#include <cwchar>
#include <string>

#include "startup/message_boxes.h"

namespace quorvel {

namespace {

// How long the library's close may take after a crash before the program ends without it.
constexpr DWORD kCloseWaitMs = 3000;
// 64-bit Windows swallows an exception that leaves a window callback unless this is cleared.
constexpr DWORD kProcessCallbackFilterEnabled = 0x1;

struct Installed {
  const MainModule* shared = nullptr;
  ZvntCallGuard* guard = nullptr;
  LPTOP_LEVEL_EXCEPTION_FILTER previousFilter = nullptr;
  void* vectoredHandler = nullptr;
  std::atomic<bool> ending{false};
};

// Exception handlers take no context: the one handler of the process lives here.
Installed installed;

bool IsError(DWORD code) { return (code & 0xC0000000u) == 0xC0000000u; }

DWORD WINAPI CloseLibrary(void*) {
  installed.guard->CloseAfterFault();
  return 0;
}

// A library that crashed may hold its own lock: its close runs on a thread of its own and is
// given up on after a while.
void CloseWhatCanBeClosed() {
  if (!installed.guard->CloseIsSafe()) {
    return;
  }
  HANDLE thread = CreateThread(nullptr, 0, CloseLibrary, nullptr, 0, nullptr);
  if (thread != nullptr) {
    WaitForSingleObject(thread, kCloseWaitMs);
    CloseHandle(thread);
  }
}

[[noreturn]] void EndAfterLibraryFault(const ZvntFault& fault) {
  // A second fault on the way out (in the box, or in the close) ends the program at once.
  if (installed.ending.exchange(true)) {
    TerminateProcess(GetCurrentProcess(), kExitBusLibraryFailed);
  }
  installed.guard->Stop();

  const std::string name = fault.exportName != nullptr ? fault.exportName : "?";
  wchar_t code[16] = {};
  std::swprintf(code, 16, L"0x%08lX", static_cast<unsigned long>(fault.code));
  const MessageBoxSpec box = ExtraNotice(*installed.shared, ExtraText::LibraryFailed,
                                         {std::wstring(name.begin(), name.end()), code});
  // Task-modal: none of the program's windows takes input any more, but they still repaint.
  MessageBoxW(nullptr, box.text.c_str(), box.caption.c_str(),
              box.style | MB_TASKMODAL | MB_SETFOREGROUND);

  CloseWhatCanBeClosed();
  // Not ExitProcess: that would run the crashed library's own shutdown code.
  TerminateProcess(GetCurrentProcess(), kExitBusLibraryFailed);
  for (;;) {
    Sleep(INFINITE);
  }
}

// Sees every exception first, before any handler of the library: notes it against the export
// in flight, and lets the search for a handler go on.
LONG CALLBACK NoteException(EXCEPTION_POINTERS* info) {
  if (IsError(info->ExceptionRecord->ExceptionCode)) {
    installed.guard->NoteException(info->ExceptionRecord->ExceptionCode);
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

LONG WINAPI LastChance(EXCEPTION_POINTERS* info) {
  if (const auto fault = installed.guard->PendingFault()) {
    EndAfterLibraryFault(*fault);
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

LastChanceHandler::LastChanceHandler(const MainModule& shared, ZvntCallGuard& guard) {
  installed.shared = &shared;
  installed.guard = &guard;
  guard.SetAbandonedCallHandler([](const ZvntFault& fault) { EndAfterLibraryFault(fault); });
  StopSwallowingCallbackExceptions();
  installed.vectoredHandler = AddVectoredExceptionHandler(1, NoteException);
  installed.previousFilter = SetUnhandledExceptionFilter(LastChance);
}

LastChanceHandler::~LastChanceHandler() {
  SetUnhandledExceptionFilter(installed.previousFilter);
  if (installed.vectoredHandler != nullptr) {
    RemoveVectoredExceptionHandler(installed.vectoredHandler);
  }
  installed.guard->SetAbandonedCallHandler(nullptr);
  installed.shared = nullptr;
  installed.guard = nullptr;
  installed.vectoredHandler = nullptr;
  installed.previousFilter = nullptr;
}

}  // namespace quorvel
