#include "bus/kel_wrapper.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "platform/scoped_flag.h"

namespace quorvel {

namespace {

constexpr double kProgressMax = 16383;

}  // namespace

bool KelWrapper::SearchBus(std::string_view port, ProgressIndicator& indicator,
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
    // "No axis" until the library says otherwise: a refused query that fills nothing must not
    // read as sixteen answering axes.
    std::array<int16_t, 17> axes{};
    axes.fill(kNoAxis);
    api_.get_axes(axes.data());
    // The library marks an axis that answered with 0 (and an absent one with -1); any other value
    // is no answer here.
    for (size_t i = 0; i < 16; ++i) {
      if (axes[i] == 0) {
        outcome = SearchOutcome::Found;
      }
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
SearchOutcome KelWrapper::Poll(std::string_view port, ProgressIndicator& indicator,
                               const std::function<void()>& whileWaiting) {
  std::array<int32_t, 17> searchTable{};
  searchTable.fill(-1);
  searchTable[16] = 0;
  const std::string portText(port);
  const uint64_t start = pump_.NowMs();
  bool waitedBefore = false;

  for (;;) {
    ++lastPasses_;
    if (api_.init_zvnt_config(portText.c_str(), 20, 3, 0, 0, searchTable.data()) == kZvntOk) {
      return SearchOutcome::NotFound;
    }
    if (api_.get_zvnt_state() == kZvntStateNoConnection) {
      return SearchOutcome::NotFound;
    }
    const uint64_t polledAt = pump_.NowMs();
    ShowElapsed(indicator, polledAt - start);
    // Input that ends the wait early is answered, and the wait goes on until the interval since
    // this poll has passed: the library is asked again only then.
    for (;;) {
      pump_.DispatchPending();
      if (abortRequested_) {
        return SearchOutcome::Aborted;
      }
      if (pump_.NowMs() - start >= limits_.timeoutMs) {
        return SearchOutcome::TimedOut;
      }
      if (!waitedBefore) {
        waitedBefore = true;
        if (whileWaiting) {
          whileWaiting();
        }
      }
      const uint64_t sincePoll = pump_.NowMs() - polledAt;
      if (sincePoll >= limits_.pollIntervalMs) {
        break;
      }
      pump_.WaitForInput(limits_.pollIntervalMs - static_cast<uint32_t>(sincePoll));
      if (pump_.NowMs() - polledAt >= limits_.pollIntervalMs) {
        break;
      }
    }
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
