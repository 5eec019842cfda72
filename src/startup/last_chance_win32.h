// The program's last word when the bus library crashes: a box that names the export that was
// running, the connection closed where that is safe, and an exit code that says so, instead of
// a program that vanishes or carries on with a broken library.
#pragma once

#include "bus/zvnt_call_guard.h"
#include "startup/main_module.h"

namespace quorvel {

inline constexpr unsigned kExitBusLibraryFailed = 4;

// One per process, for as long as the guard's table is in use.
class LastChanceHandler {
 public:
  LastChanceHandler(const MainModule& shared, ZvntCallGuard& guard);
  ~LastChanceHandler();
  LastChanceHandler(const LastChanceHandler&) = delete;
  LastChanceHandler& operator=(const LastChanceHandler&) = delete;
};

}  // namespace quorvel
