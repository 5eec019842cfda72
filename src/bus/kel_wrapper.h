// Opening the bus with a search for answering axes, and closing it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "bus/zvnt_api.h"
#include "platform/event_pump.h"
#include "platform/progress_indicator.h"
#include "platform/serial_ports.h"

namespace quorvel {

struct SearchLimits {
  // Least time between two polls of the library; window input between them is answered at once,
  // without asking the library again. 20 ms: a finished set-up is seen at most 20 ms (10 ms on
  // average) after the library has it, which leaves the axis window room to be on screen within
  // 50 ms of it; nobody sees a set-up of seconds end 20 ms late. Polled more often, the search
  // only spends the PC's time: the library's answer is wanted no sooner.
  uint32_t pollIntervalMs = 20;
  // A bus that is still setting up after this long is taken as not connected. A real set-up
  // at the slowest baud rate over all sixteen axis numbers takes a few seconds.
  uint64_t timeoutMs = 30000;
  // How much of each interval the library may be asked back to back, in thousandths. A library
  // may set up one step per call, written for a caller that asks again without a pause, thousands
  // of times: at one call per interval such a set-up would never end. One that sets up by itself
  // needs no more than one call per interval, and its bursts are what the search costs the PC:
  // 10 thousandths of 20 ms is 0.2 ms, a 1 % share of a core.
  uint32_t burstPerMille = 10;
};

enum class SearchOutcome { Found, NotFound, TimedOut, Aborted };

class KelWrapper {
 public:
  KelWrapper(const ZvntApi& api, EventPump& pump, SearchLimits limits = {})
      : api_(api), pump_(pump), limits_(limits) {}

  // `whileWaiting` runs once, the first time the search has to wait for the library.
  bool SearchBus(ComPort port, ProgressIndicator& indicator,
                 const std::function<void()>& whileWaiting = {});
  // Closes the connection once: a close with no search since the last one does nothing.
  void CloseBus();

  // Called by a handler that runs in the middle of a search: the search ends at its next pass.
  void AbortSearch() { abortRequested_ = true; }
  bool Searching() const { return searching_; }
  SearchOutcome LastOutcome() const { return lastOutcome_; }
  // Whether the last search ended with the library's bus set up (whether or not an axis
  // answered).
  bool LastConnected() const { return lastConnected_; }
  uint64_t LastPassCount() const { return lastPasses_; }
  const SearchLimits& Limits() const { return limits_; }
  EventPump& Pump() const { return pump_; }

 private:
  // One search's polling, as its own loop and the tick that stands in for the loop share it.
  struct Polling {
    std::string port;
    std::array<int32_t, 17> searchTable;
    ProgressIndicator& indicator;
    uint64_t startMs;
    uint64_t polledAtMs = 0;
    bool inSlot = false;
    std::optional<SearchOutcome> outcome;
  };

  SearchOutcome Poll(ComPort port, ProgressIndicator& indicator,
                     const std::function<void()>& whileWaiting);
  void PollSlot(Polling& polling);
  // What the search's loop does between two waits, also run by the tick.
  void PollIfDue(Polling& polling);
  void ShowElapsed(ProgressIndicator& indicator, uint64_t elapsedMs) const;

  const ZvntApi& api_;
  EventPump& pump_;
  SearchLimits limits_;
  bool searching_ = false;
  bool abortRequested_ = false;
  // True from the start too: a run that never searched still closes the library once at its end.
  bool closePending_ = true;
  SearchOutcome lastOutcome_ = SearchOutcome::NotFound;
  bool lastConnected_ = false;
  uint64_t lastPasses_ = 0;
};

}  // namespace quorvel
