// The window thread's events: a clock that only moves while the program waits for input, and
// handlers that run at a chosen dispatch, the way a click lands in the middle of a search.
#pragma once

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
    now += inputEveryMs != 0 && inputEveryMs < timeoutMs ? inputEveryMs : timeoutMs;
  }
  uint64_t NowMs() override { return now; }

  // Runs `action` during the n-th dispatch, counted from 1.
  void At(int dispatch, std::function<void()> action) { actions_[dispatch] = std::move(action); }

  // Not zero, so that a time bound measured from zero instead of from the start shows.
  uint64_t now = 5000;
  int dispatches = 0;
  int waits = 0;
  uint32_t lastWaitMs = 0;
  // Not zero: input (a click, a message from another thread) ends every wait after this long.
  uint32_t inputEveryMs = 0;

 private:
  std::map<int, std::function<void()>> actions_;
};

}  // namespace quorvel::test
