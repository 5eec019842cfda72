// The serial ports of a PC as a test describes them.
#pragma once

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
    std::vector<SerialPort> numbers = present;
    for (SerialPort& port : numbers) {
      port.name.clear();
    }
    return numbers;
  }
  // Noted in the journal, to show where it falls among the library's calls.
  PortAccess TryOpen(int number) override {
    if (journal != nullptr) {
      journal->push_back("try_open COM" + std::to_string(number));
    }
    return access;
  }
  std::vector<SerialPort> present;
  PortAccess access = PortAccess::Opens;
  Journal* journal = nullptr;
  int namedReads = 0;  // reads that asked for the devices' names
};

}  // namespace quorvel::test
