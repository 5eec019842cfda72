// The serial ports of this PC from the system's serial-communication device map, each with its
// device's friendly name where the system has one.
#pragma once

#include "platform/serial_ports.h"

namespace quorvel {

class SystemSerialPorts : public SerialPortList {
 public:
  std::vector<SerialPort> Present() override;
};

// "COM12" -> 12 (COM1 to COM255, either case, no leading zeros); 0 for anything else. Exposed
// for its tests.
int ComPortNumber(std::wstring_view name);
// "USB Serial Port (COM3)" -> "USB Serial Port": the number is shown beside it anyway.
std::wstring WithoutPortSuffix(std::wstring_view friendlyName, int number);

}  // namespace quorvel
