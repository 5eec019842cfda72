// What the stand-in's tests and their helper program agree on.
#pragma once

#include <windows.h>

#include <array>

namespace quorvel::test {

inline constexpr DWORD kAccessViolation = 0xC0000005;
inline constexpr DWORD kGccThrow = 0x20474343;
inline constexpr DWORD kBreakpoint = 0x80000003;
inline constexpr DWORD kStackOverflow = 0xC00000FD;
inline constexpr std::array kStandInExceptionCodes{kAccessViolation, kGccThrow, kBreakpoint,
                                                   kStackOverflow};

inline constexpr DWORD kHelperCameBack = 0x51;  // the call returned: nothing was raised
inline constexpr DWORD kHelperEnded = 0x52;     // ended on purpose
inline constexpr DWORD kHelperMisused = 0x53;
inline constexpr DWORD kHelperWaitMs = 20000;

}  // namespace quorvel::test
