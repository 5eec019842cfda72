// The program's last word when the bus library crashes: the export that was running named, the
// connection closed where that is safe, and an exit code that says so, instead of a program that
// vanishes or carries on with a broken library. The window says it in a box; the console
// companion in its output.
#pragma once

#include <cstdint>
#include <functional>

#include "bus/zvnt_call_guard.h"
#include "startup/main_module.h"

namespace quorvel {

inline constexpr unsigned kExitBusLibraryFailed = 4;

// How the program ends. Each runs once and returns the exit code; the process then ends at once,
// without running the crashed library's own shutdown code. It runs on the thread that faulted,
// or, after a stack overflow, on a thread of its own with stack to spare. A fault on another
// thread while it runs (the library's close, a thread of the library's own) stops that thread
// where it is and lets the ending go on; a fault on its own thread ends the program at once.
struct LastChanceEnding {
  // A fault inside a library call; the guard is already stopped.
  std::function<unsigned(const ZvntFault&)> libraryFault;
  // An exception of the program's own, outside any library call. Empty: the system's handling.
  std::function<unsigned(uint32_t code)> ownFault;
  // When either of them faults in turn, or cannot be run.
  unsigned secondFaultCode = kExitBusLibraryFailed;
};

// The window's ending: a task-modal box in the user's language, then the close.
LastChanceEnding WindowEnding(const MainModule& shared, ZvntCallGuard& guard);

// The library's close, on a thread of its own and given up on after a while (a library that
// crashed may hold its own lock) or as soon as the close faults in turn; not tried when the close
// itself is what failed. Anything the user is to be told goes out before it.
void CloseWhatCanBeClosed(const ZvntCallGuard& guard);

// One per process, for as long as the guard's table is in use.
class LastChanceHandler {
 public:
  LastChanceHandler(ZvntCallGuard& guard, LastChanceEnding ending);
  // For a program that has not loaded the library: its own faults only.
  explicit LastChanceHandler(LastChanceEnding ending);
  ~LastChanceHandler();
  LastChanceHandler(const LastChanceHandler&) = delete;
  LastChanceHandler& operator=(const LastChanceHandler&) = delete;
};

}  // namespace quorvel
