#include "raise_win32.h"

#include <windows.h>

#include <exception>
#include <stdexcept>

namespace zvntsim {
namespace {

// A store through a null pointer that the compiler may neither drop nor turn into a trap of
// another kind.
[[gnu::noinline]] void writeThroughNull() {
  volatile int* volatile target = nullptr;
  *target = 0;
}

// Each frame keeps a buffer the compiler cannot drop, and the call goes through a pointer it
// cannot see through, so the recursion is neither a loop nor a tail call: the stack overflows.
using Recursion = unsigned (*)(unsigned);
extern volatile Recursion recurse;

[[gnu::noinline]] unsigned deeper(unsigned depth) {
  volatile char frame[512];
  frame[0] = static_cast<char>(depth);
  return recurse(depth + 1) + static_cast<unsigned>(frame[0]);
}

volatile Recursion recurse = deeper;

// The code gcc's C++ runtime raises a throw with on 64-bit Windows ("GCC " backwards).
constexpr DWORD kGccThrow = 0x20474343;

[[noreturn]] void throwOutOfTheLibrary() {
#if defined(__SEH__)
  // 64-bit: gcc's unwinder runs on the system's exception dispatch, so the throw leaves the
  // library through the caller's frames as the exception kGccThrow.
  throw std::runtime_error("ZVNTCOM.DLL: exception inside the library");
#else
  // 32-bit: gcc's unwinder walks only the frames of its own module, and a throw that reaches the
  // library's edge would end the process inside it. The caller sees what the 64-bit library
  // raises; if a handler continues it, the throw has found no catch.
  RaiseException(kGccThrow, 0, 0, nullptr);
  std::terminate();
#endif
}

}  // namespace

void raiseInside(ExceptionKind kind) {
  switch (kind) {
    case ExceptionKind::AccessViolation:
      writeThroughNull();
      break;
    case ExceptionKind::CppException:
      throwOutOfTheLibrary();
    case ExceptionKind::Breakpoint:
      DebugBreak();
      break;
    case ExceptionKind::StackOverflow:
      recurse(0);
      break;
  }
}

}  // namespace zvntsim
