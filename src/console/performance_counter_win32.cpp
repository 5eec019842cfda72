#include "console/performance_counter_win32.h"

#include <windows.h>

namespace quorvel {

// Since Windows XP the counter never fails and its frequency never changes while the system runs.
PerformanceCounter::PerformanceCounter() {
  LARGE_INTEGER frequency{};
  QueryPerformanceFrequency(&frequency);
  perSecond_ = static_cast<uint64_t>(frequency.QuadPart);
}

uint64_t PerformanceCounter::Now() {
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  return static_cast<uint64_t>(now.QuadPart);
}

}  // namespace quorvel
