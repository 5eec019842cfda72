#include "bus/kel_wrapper.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>

#include "bus/axes_table.h"
#include "platform/scoped_flag.h"

namespace quorvel {

namespace {

constexpr double kProgressMax = 16383;
// A clock that does not move (or moves in coarse steps) must not keep the window waiting; no
// library whose calls take a tenth of a microsecond or more meets this within a burst.
constexpr uint32_t kMostCallsPerSlot = 4096;
// On a PC where each call costs more than the slot's share allows (a slow or busy machine, an
// emulated one), the share alone would leave one call per slot, and a set-up of one step per call
// would end only in minutes. A slot makes at least this many calls while they fit into
// kLeastCallsWithinUs: a library whose calls take longer is still asked once per slot.
constexpr uint32_t kLeastCallsPerSlot = 16;
constexpr uint64_t kLeastCallsWithinUs = 1000;

// The tick runs only while a search polls.
class ModalTickWhilePolling {
 public:
  ModalTickWhilePolling(EventPump& pump, std::function<void()> tick, uint32_t intervalMs)
      : pump_(pump) {
    pump_.SetModalTick(std::move(tick), intervalMs);
  }
  ~ModalTickWhilePolling() { pump_.SetModalTick({}, 0); }
  ModalTickWhilePolling(const ModalTickWhilePolling&) = delete;
  ModalTickWhilePolling& operator=(const ModalTickWhilePolling&) = delete;

 private:
  EventPump& pump_;
};

}  // namespace

bool KelWrapper::SearchBus(ComPort port, ProgressIndicator& indicator,
                           const std::function<void()>& whileWaiting) {
  const ScopedFlag flag(searching_);
  abortRequested_ = false;
  lastPasses_ = 0;
  lastConnected_ = false;

  indicator.SetMin(0);
  indicator.SetMax(kProgressMax);
  indicator.SetValue(0);
  indicator.SetVisible(true);
  pump_.DispatchPending();

  SearchOutcome outcome = SearchOutcome::Aborted;
  if (!abortRequested_) {
    // Not examined: a bus that did not reopen shows as a set-up that never connects.
    api_.reopen_zvnt();
    closePending_ = true;
    outcome = Poll(port, indicator, whileWaiting);
  }

  if (outcome == SearchOutcome::NotFound && api_.get_zvnt_state() == kZvntStateConnected) {
    lastConnected_ = true;
    if (AnAxisAnswered(ReadAxesTable(api_))) {
      outcome = SearchOutcome::Found;
    }
  }
  indicator.SetValue(outcome == SearchOutcome::Found ? indicator.Max() : indicator.Min());
  if (outcome != SearchOutcome::Aborted) {
    pump_.DispatchPending();
    // A stop click that lands while the result is shown still counts: the caller must not
    // go on with a bus the user has given up on.
    if (abortRequested_) {
      outcome = SearchOutcome::Aborted;
    }
  }
  indicator.SetVisible(false);
  lastOutcome_ = outcome;
  return outcome == SearchOutcome::Found;
}

// Ends when the library reports the set-up finished (NotFound here means "ask the state"),
// when the caller aborts, or at the time bound.
SearchOutcome KelWrapper::Poll(ComPort port, ProgressIndicator& indicator,
                               const std::function<void()>& whileWaiting) {
  Polling polling{port.Name(), {}, indicator, pump_.NowMs(), 0, false, std::nullopt};
  polling.searchTable.fill(-1);
  polling.searchTable[16] = 0;
  // While the system holds the thread in a loop of its own, the tick goes on polling and
  // watching the bound; what it finds is acted on here once that loop has let go.
  const ModalTickWhilePolling tick(
      pump_, [this, &polling] { PollIfDue(polling); }, limits_.pollIntervalMs);
  bool waitedBefore = false;

  for (;;) {
    PollSlot(polling);
    if (polling.outcome) {
      return *polling.outcome;
    }
    // Input that ends the wait early is answered, and the wait goes on until the interval since
    // this poll has passed: the library is asked again only then.
    for (;;) {
      pump_.DispatchPending();
      if (abortRequested_) {
        return SearchOutcome::Aborted;
      }
      if (polling.outcome) {
        return *polling.outcome;
      }
      if (pump_.NowMs() - polling.startMs >= limits_.timeoutMs) {
        return SearchOutcome::TimedOut;
      }
      if (!waitedBefore) {
        waitedBefore = true;
        if (whileWaiting) {
          whileWaiting();
        }
      }
      const uint64_t sincePoll = pump_.NowMs() - polling.polledAtMs;
      if (sincePoll >= limits_.pollIntervalMs) {
        break;
      }
      pump_.WaitForInput(limits_.pollIntervalMs - static_cast<uint32_t>(sincePoll));
      if (pump_.NowMs() - polling.polledAtMs >= limits_.pollIntervalMs) {
        break;
      }
    }
  }
}

// The library is asked back to back until it has finished or the slot's share of the interval
// has passed (and, where calls are slow, until the least count of calls has been made within its
// time). The time is read after every call, so a library whose calls are slow is asked once per
// slot, as before, and the windows are repainted between its calls by the call guard.
void KelWrapper::PollSlot(Polling& polling) {
  polling.inSlot = true;
  const uint64_t burstUs = uint64_t{limits_.pollIntervalMs} * limits_.burstPerMille;
  const uint64_t began = pump_.NowUs();
  for (uint32_t calls = 1;; ++calls) {
    ++lastPasses_;
    if (api_.init_zvnt_config(polling.port.c_str(), 20, 3, 0, 0, polling.searchTable.data()) ==
            kZvntOk ||
        api_.get_zvnt_state() == kZvntStateNoConnection) {
      polling.outcome = SearchOutcome::NotFound;
      break;
    }
    const uint64_t spentUs = pump_.NowUs() - began;
    const bool shareSpent =
        spentUs >= burstUs && (calls >= kLeastCallsPerSlot || spentUs >= kLeastCallsWithinUs);
    if (calls >= kMostCallsPerSlot || shareSpent) {
      break;
    }
  }
  polling.polledAtMs = pump_.NowMs();
  polling.inSlot = false;
  if (!polling.outcome) {
    ShowElapsed(polling.indicator, polling.polledAtMs - polling.startMs);
  }
}

// The tick: the same rules as the search's loop, which it stands in for. A slot already under
// way (a library that dispatches window events inside a call) is not entered again.
void KelWrapper::PollIfDue(Polling& polling) {
  if (polling.inSlot || polling.outcome || abortRequested_) {
    return;
  }
  const uint64_t now = pump_.NowMs();
  if (now - polling.startMs >= limits_.timeoutMs) {
    polling.outcome = SearchOutcome::TimedOut;
    return;
  }
  if (now - polling.polledAtMs >= limits_.pollIntervalMs) {
    PollSlot(polling);
  }
}

// The bar shows the time spent, not the passes, and reaches its end at the time bound. It is
// told only when the drawn bar would move: over a set-up of seconds most polls would not move it
// by a pixel, and each new position repaints it.
void KelWrapper::ShowElapsed(ProgressIndicator& indicator, uint64_t elapsedMs) const {
  const double fraction =
      limits_.timeoutMs == 0
          ? 1.0
          : std::min(1.0, static_cast<double>(elapsedMs) / static_cast<double>(limits_.timeoutMs));
  const double value = indicator.Min() + (indicator.Max() - indicator.Min()) * fraction;
  const double step = indicator.Step();
  if (step > 0 && std::floor((value - indicator.Min()) / step) ==
                      std::floor((indicator.Value() - indicator.Min()) / step)) {
    return;
  }
  indicator.SetValue(value);
}

// Both windows close the bus as they go, and Exit before them; the library hears it once.
void KelWrapper::CloseBus() {
  if (!closePending_) {
    return;
  }
  closePending_ = false;
  // Not examined: nothing is left to do about a connection that will not close.
  api_.close_zvnt_brk();
}

}  // namespace quorvel
