// The serial ports of a PC as a test describes them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/serial_ports.h"
#include "unit/fakes/journal.h"

namespace quorvel::test {

// The serial ports the PC has, as the test sets them.
class FakeSerialPorts final : public SerialPortList {
 public:
  std::vector<SerialPort> Present() override {
    ++namedReads;
    return present;
  }
  std::vector<SerialPort> PresentNumbers() override {
    ++numberReads;
    // The adapter pulled out: gone from the list from this read on.
    if (numberReads == removedAtRead) {
      present.clear();
    }
    std::vector<SerialPort> numbers = present;
    for (SerialPort& port : numbers) {
      port.name.clear();
    }
    return numbers;
  }
  // Noted in the journal, to show where it falls among the library's calls. The opens answer
  // `opens` in turn, the last one again for any after it; `access` when there are none.
  PortCheck TryOpen(int number) override {
    if (journal != nullptr) {
      journal->push_back("try_open COM" + std::to_string(number));
    }
    if (whileOpening) {
      whileOpening();
    }
    if (opens.empty()) {
      return {access, access == PortAccess::Opens ? 0u : 5u, {}};
    }
    const size_t turn = std::min(tried_++, opens.size() - 1);
    return opens[turn];
  }
  // An open that comes back `openTakesMs` after it began, by the test's clock.
  std::unique_ptr<PendingOpen> StartOpen(int number) override {
    if (openTakesMs == 0 || clock == nullptr) {
      return SerialPortList::StartOpen(number);
    }
    return std::make_unique<SlowOpen>(TryOpen(number), *clock, *clock + openTakesMs);
  }

  std::vector<SerialPort> present;
  PortAccess access = PortAccess::Opens;
  std::vector<PortCheck> opens;
  Journal* journal = nullptr;
  int namedReads = 0;  // reads that asked for the devices' names
  int numberReads = 0;
  int removedAtRead = 0;  // the read of the numbers from which `present` is empty; 0: never
  const uint64_t* clock = nullptr;
  uint64_t openTakesMs = 0;
  std::function<void()> whileOpening;  // runs as each open begins

 private:
  class SlowOpen final : public PendingOpen {
   public:
    SlowOpen(PortCheck check, const uint64_t& clock, uint64_t readyAt)
        : check_(std::move(check)), clock_(clock), readyAt_(readyAt) {}
    std::optional<PortCheck> Result() override {
      if (clock_ < readyAt_) {
        return std::nullopt;
      }
      return check_;
    }

   private:
    PortCheck check_;
    const uint64_t& clock_;
    uint64_t readyAt_;
  };

  size_t tried_ = 0;
};

}  // namespace quorvel::test
