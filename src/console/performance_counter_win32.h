// The system's performance counter, as the clock that times each of ping's calls.
#pragma once

#include "console/ping_figures.h"

namespace quorvel {

class PerformanceCounter : public TickClock {
 public:
  PerformanceCounter();
  uint64_t Now() override;
  uint64_t PerSecond() override { return perSecond_; }

 private:
  uint64_t perSecond_ = 0;
};

}  // namespace quorvel
