// Repaints the windows of this thread that are waiting for it, and nothing else: no message is
// taken from the queue and no other thread's message is answered, so no handler can start in
// the middle of another.
#pragma once

#include <cstdint>

namespace quorvel {

void RepaintPendingWindows();

// RepaintPendingWindows as the call guard's after-call hook: at most once in `intervalMs`. A
// slow library's call is followed by a repaint, and a long run of quick calls by one every
// interval; but the search's bursts of calls that come back in microseconds are not each
// followed by one, which would cost a hundred times the call.
class RepaintBetweenCalls {
 public:
  explicit RepaintBetweenCalls(uint32_t intervalMs) : intervalMs_(intervalMs) {}
  void operator()();

 private:
  uint32_t intervalMs_;
  uint64_t lastMs_ = 0;
};

}  // namespace quorvel
