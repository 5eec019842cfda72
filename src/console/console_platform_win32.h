// What the console companion's commands use of the system: the waits of the search, whole
// files, the change log, the clock and the serial ports.
#pragma once

#include <memory>

#include "bus/kel_wrapper.h"
#include "console/commissioning.h"

namespace quorvel {

// No window: waiting is sleeping.
class ConsolePump : public EventPump {
 public:
  void DispatchPending() override {}
  void WaitForInput(uint32_t timeoutMs) override;
  uint64_t NowMs() override;
  uint64_t NowUs() override;
};

class SystemConsolePlatform {
 public:
  SystemConsolePlatform();
  ~SystemConsolePlatform();
  // Platform() holds functions bound to this object.
  SystemConsolePlatform(const SystemConsolePlatform&) = delete;
  SystemConsolePlatform& operator=(const SystemConsolePlatform&) = delete;

  ConsolePlatform& Platform() { return platform_; }

 private:
  class Parts;
  std::unique_ptr<Parts> parts_;
  ConsolePlatform platform_;
};

}  // namespace quorvel
