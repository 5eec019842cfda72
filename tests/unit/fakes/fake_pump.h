// The window thread's events: a clock that only moves while the program waits for input, and
// handlers that run at a chosen dispatch, the way a click lands in the middle of a search.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>

#include "bus/kel_wrapper.h"

namespace quorvel::test {

class FakePump final : public EventPump {
 public:
  void DispatchPending() override {
    ++dispatches;
    const auto found = actions_.find(dispatches);
    if (found != actions_.end()) {
      found->second();
    }
  }
  void WaitForInput(uint32_t timeoutMs) override {
    ++waits;
    lastWaitMs = timeoutMs;
    Pass(inputEveryMs != 0 && inputEveryMs < timeoutMs ? inputEveryMs : timeoutMs);
  }
  uint64_t NowMs() override { return now; }
  // Within the millisecond `now`, the fine clock moves by usPerRead at each reading, as the
  // library's calls between two readings would move it; a wait starts it again at the whole
  // millisecond. A burst of calls lasts far less than a millisecond, so the time rules stated in
  // whole milliseconds hold as they are written.
  uint64_t NowUs() override {
    fineUs_ += usPerRead;
    return now * 1000 + fineUs_;
  }
  void SetModalTick(std::function<void()> tick, uint32_t intervalMs) override {
    tick_ = std::move(tick);
    tickIntervalMs_ = intervalMs;
    tickSet = tick_ != nullptr;
  }

  // Time passes without the caller's loop running, as in a call to a slow library.
  void Pass(uint64_t ms) {
    now += ms;
    fineUs_ = 0;
  }
  // The system's own loop for `ms` (a window dragged by its caption): the caller's loop does not
  // run, the tick does at every interval.
  void RunModalLoop(uint64_t ms) {
    const uint64_t end = now + ms;
    while (now < end) {
      Pass(std::min<uint64_t>(std::max<uint32_t>(tickIntervalMs_, 1), end - now));
      if (tick_) {
        ++ticks;
        tick_();
      }
    }
  }

  // Runs `action` during the n-th dispatch, counted from 1.
  void At(int dispatch, std::function<void()> action) { actions_[dispatch] = std::move(action); }

  // Not zero, so that a time bound measured from zero instead of from the start shows.
  uint64_t now = 5000;
  int dispatches = 0;
  int waits = 0;
  int ticks = 0;
  bool tickSet = false;
  uint32_t lastWaitMs = 0;
  // Not zero: input (a click, a message from another thread) ends every wait after this long.
  uint32_t inputEveryMs = 0;
  // What a reading of the fine clock finds has passed since the one before: the cost of the
  // library calls made between them. A millisecond unless a test says otherwise: the library is
  // asked once per slot, and each poll's rules show call by call; the tests of the bursts set
  // what a fast library's calls cost.
  uint32_t usPerRead = 1000;

 private:
  std::map<int, std::function<void()>> actions_;
  std::function<void()> tick_;
  uint32_t tickIntervalMs_ = 0;
  uint64_t fineUs_ = 0;
};

}  // namespace quorvel::test
