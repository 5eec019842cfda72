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
  PortCheck TryOpen(int number) override;
  // On a thread of its own, which closes the port itself when the open comes back late.
  std::unique_ptr<PendingOpen> StartOpen(int number) override;
};

// Whether the system's registry functions, bound with the first read of the list, could be bound:
// where they cannot, the list is empty whatever the PC has.
bool PortListReadable();

// Opens `\\.\COMn` alone and closes it at once.
PortCheck OpenPortAlone(int number);

// What the system's answer to opening a port alone says about it. Exposed for its tests.
PortAccess PortAccessOf(unsigned long error);

// "USB Serial Port (COM3)" -> "USB Serial Port": the number is shown beside it anyway.
std::wstring WithoutPortSuffix(std::wstring_view friendlyName, int number);

}  // namespace quorvel
