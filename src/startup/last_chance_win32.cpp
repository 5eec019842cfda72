#include "startup/last_chance_win32.h"

#include <windows.h>

#include <atomic>
#include <optional>
#include <string>

#include "platform/system_library_win32.h"
#include "platform/unique_handle_win32.h"

namespace quorvel {

namespace {

// How long the library's close may take after a crash before the program ends without it.
constexpr DWORD kCloseWaitMs = 3000;
// 64-bit Windows swallows an exception that leaves a window callback unless this is cleared.
constexpr DWORD kProcessCallbackFilterEnabled = 0x1;
// Kept free below the calling thread's stack for the exception's dispatch after the stack has
// overflowed, on Windows: enough to start the ending's own thread. (Wine gives what it gives;
// starting a thread from the first look at the exception fits in it, measured.)
constexpr ULONG kStackGuaranteeBytes = 64 * 1024;
// The ending's own thread after a stack overflow: room for the box or the answer and the log.
constexpr SIZE_T kEndingStackBytes = 1024 * 1024;

// What is to be ended: a fault of the library's, or of the program's own (no export).
struct Cause {
  ZvntFault fault;
  bool library = false;
};

struct Installed {
  ZvntCallGuard* guard = nullptr;
  LastChanceEnding ending;
  LPTOP_LEVEL_EXCEPTION_FILTER previousFilter = nullptr;
  void* vectoredHandler = nullptr;
  // The thread that runs the ending; 0 until one began.
  std::atomic<DWORD> endingThread{0};
  // Set when another thread faults while the ending runs: the close it waits for is over.
  UniqueHandle faultedDuringEnding;
  Cause cause;
};

// Exception handlers take no context: the one handler of the process lives here.
Installed installed;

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

[[noreturn]] void StayHere() {
  for (;;) {
    Sleep(INFINITE);
  }
}

// A fault after the ending has begun. On the ending's own thread nothing more can be said: the
// program ends. Anywhere else (the library's close, a thread the library runs by itself) the
// thread stays where it is: the ending still has its answer to give, and ends the process.
[[noreturn]] void FaultDuringEnding() {
  if (GetCurrentThreadId() == installed.endingThread.load()) {
    EndProcess(installed.ending.secondFaultCode);
  }
  if (installed.faultedDuringEnding) {
    SetEvent(installed.faultedDuringEnding.Get());
  }
  StayHere();
}

// Whoever faults first ends the program; any later fault is one during the ending.
void ClaimEnding() {
  DWORD none = 0;
  if (!installed.endingThread.compare_exchange_strong(none, GetCurrentThreadId())) {
    FaultDuringEnding();
  }
}

unsigned RunEnding() {
  const Cause& cause = installed.cause;
  if (cause.library) {
    if (installed.guard != nullptr) {
      installed.guard->Stop();
    }
    return installed.ending.libraryFault ? installed.ending.libraryFault(cause.fault)
                                         : kExitBusLibraryFailed;
  }
  return installed.ending.ownFault(cause.fault.code);
}

DWORD WINAPI RunEndingWithStackToSpare(void*) {
  installed.endingThread.store(GetCurrentThreadId());
  EndProcess(RunEnding());
}

// On the thread that claimed the ending. After a stack overflow what is left of its stack is
// only enough to start a thread with stack to spare, which takes the ending over.
[[noreturn]] void End(const Cause& cause, DWORD exceptionCode) {
  installed.cause = cause;
  if (exceptionCode == EXCEPTION_STACK_OVERFLOW) {
    if (CreateThread(nullptr, kEndingStackBytes, RunEndingWithStackToSpare, nullptr,
                     STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr) != nullptr) {
      StayHere();
    }
    EndProcess(installed.ending.secondFaultCode);
  }
  EndProcess(RunEnding());
}

[[noreturn]] void EndAfterLibraryFault(const ZvntFault& fault) {
  ClaimEnding();
  End(Cause{fault, true}, fault.code);
}

// Ends the program for an exception that is to end it, and returns for one that is not ours to
// end on (the window's own faults go to the system's handling).
void EndFor(uint32_t code) {
  if (installed.endingThread.load() != 0) {
    FaultDuringEnding();
  }
  if (const auto fault =
          installed.guard != nullptr ? installed.guard->PendingFault() : std::nullopt) {
    ClaimEnding();
    // The exception that ends it, when it is the calling thread's.
    installed.guard->NoteException(code);
    End(Cause{installed.guard->PendingFault().value_or(*fault), true}, code);
  }
  if (installed.ending.ownFault) {
    ClaimEnding();
    End(Cause{ZvntFault{nullptr, code}, false}, code);
  }
}

// Sees every exception first, before any handler of the library: notes it against the export
// in flight, whatever its kind, and lets the search for a handler go on. Whether the library
// handles it itself shows when the call comes back.
// Not a stack overflow: the search for a handler does not come back from one (measured under
// Wine: the dispatch overruns what is left of the stack before the last chance is asked), and a
// thread that overflowed has no guard page left for the next time. It ends the program here.
LONG CALLBACK NoteException(EXCEPTION_POINTERS* info) {
  const auto code = static_cast<uint32_t>(info->ExceptionRecord->ExceptionCode);
  if (installed.guard != nullptr && installed.endingThread.load() == 0) {
    installed.guard->NoteException(code);
  }
  if (code == EXCEPTION_STACK_OVERFLOW) {
    EndFor(code);
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

// An exception nobody handled. A breakpoint comes here too when no debugger is attached (with
// one, it would have stopped there first, and continuing from it would only raise it again): a
// library that asks for a debugger has failed.
LONG WINAPI LastChance(EXCEPTION_POINTERS* info) {
  EndFor(static_cast<uint32_t>(info->ExceptionRecord->ExceptionCode));
  return installed.previousFilter != nullptr ? installed.previousFilter(info)
                                             : EXCEPTION_CONTINUE_SEARCH;
}

// Windows 7 SP1 and later; where missing, the guard still finds the abandoned call.
#define QUORVEL_EXCEPTION_POLICY_FUNCTIONS(X)                                         \
  X(L"kernel32.dll", GetProcessUserModeExceptionPolicy, BOOL(WINAPI*)(LPDWORD flags)) \
  X(L"kernel32.dll", SetProcessUserModeExceptionPolicy, BOOL(WINAPI*)(DWORD flags))

struct ExceptionPolicyApi {
  QUORVEL_SYSTEM_FUNCTIONS(QUORVEL_EXCEPTION_POLICY_FUNCTIONS)
};

void StopSwallowingCallbackExceptions() {
  ExceptionPolicyApi policy;
  DWORD flags = 0;
  if (BindFromLoaded(policy) && policy.GetProcessUserModeExceptionPolicy(&flags)) {
    policy.SetProcessUserModeExceptionPolicy(flags & ~kProcessCallbackFilterEnabled);
  }
}

}  // namespace

void CloseWhatCanBeClosed(const ZvntCallGuard& guard) {
  if (!guard.CloseIsSafe()) {
    return;
  }
  const UniqueHandle thread(
      CreateThread(nullptr, 0, CloseLibrary, const_cast<ZvntCallGuard*>(&guard), 0, nullptr));
  if (thread) {
    const HANDLE ends[] = {thread.Get(), installed.faultedDuringEnding.Get()};
    WaitForMultipleObjects(ends[1] != nullptr ? 2 : 1, ends, FALSE, kCloseWaitMs);
  }
}

LastChanceHandler::LastChanceHandler(ZvntCallGuard& guard, LastChanceEnding ending)
    : LastChanceHandler(std::move(ending)) {
  installed.guard = &guard;
  guard.SetAbandonedCallHandler([](const ZvntFault& fault) { EndAfterLibraryFault(fault); });
}

LastChanceHandler::LastChanceHandler(LastChanceEnding ending) {
  installed.ending = std::move(ending);
  installed.faultedDuringEnding.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  // Where the guarantee cannot be had, the dispatch of a stack overflow has the system's own
  // page or two.
  ULONG guarantee = kStackGuaranteeBytes;
  SetThreadStackGuarantee(&guarantee);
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
  installed.faultedDuringEnding.Reset();
}

}  // namespace quorvel
