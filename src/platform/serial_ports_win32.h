// The serial ports of this PC from the system's serial-communication device map, each with its
// device's friendly name where the system has one.
#pragma once

#include "platform/serial_ports.h"

namespace quorvel {

class SystemSerialPorts : public SerialPortList {
 public:
  std::vector<SerialPort> Present() override;
  // The device map alone: the names need the device-setup library, loaded only for them.
  std::vector<SerialPort> PresentNumbers() override;
  PortAccess TryOpen(int number) override;
};

// What the system's answer to opening a port alone says about it. Exposed for its tests.
PortAccess PortAccessOf(unsigned long error);

// "USB Serial Port (COM3)" -> "USB Serial Port": the number is shown beside it anyway.
std::wstring WithoutPortSuffix(std::wstring_view friendlyName, int number);

}  // namespace quorvel
