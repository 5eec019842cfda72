// The window thread's event handling, as the search loop needs it.
#pragma once

#include <cstdint>
#include <functional>

namespace quorvel {

class EventPump {
 public:
  virtual ~EventPump() = default;
  // Dispatches the window events that are pending now, then returns: at the latest after a short
  // slice of time, however many keep coming, so that the caller's own work goes on.
  virtual void DispatchPending() = 0;
  // Returns when window input arrives or after timeoutMs.
  virtual void WaitForInput(uint32_t timeoutMs) = 0;
  virtual uint64_t NowMs() = 0;
  // The same steady clock in microseconds, for spans far shorter than a millisecond.
  virtual uint64_t NowUs() = 0;
  // While `tick` is set, it runs on this thread about every intervalMs whenever the caller's own
  // loop has not come back to the pump for that long: while the system runs a loop of its own
  // inside a dispatched event (a window dragged by its caption, its close box held down, its
  // system menu open), which the caller's loop cannot leave. It may also run inside
  // DispatchPending. An empty `tick` stops it. Where no such loop exists, nothing to do.
  virtual void SetModalTick(std::function<void()> tick, uint32_t intervalMs) {
    static_cast<void>(tick);
    static_cast<void>(intervalMs);
  }
};

}  // namespace quorvel
