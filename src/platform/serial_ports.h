// The serial ports present on the PC, as the system lists them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// The highest number the system gives a serial port. The port list offers nothing above it, as
// quorvelc's --port and the stand-in library take nothing above it either.
inline constexpr int kHighestComPort = 255;

// "COM12" -> 12 (COM1 to COM255, either case, no leading zeros); 0 for anything else.
int ComPortNumber(std::wstring_view name);

struct SerialPort {
  int number = 0;     // 12 for COM12
  std::wstring name;  // the device's name, where the system has one
  bool operator==(const SerialPort&) const = default;
};

// What opening a port alone told about it.
enum class PortAccess {
  Opens,    // the PC has it and no other program holds it
  Missing,  // the PC has no such port
  InUse,    // another program holds it
  Unknown,  // it could not be opened for another reason
};

class SerialPortList {
 public:
  virtual ~SerialPortList() = default;
  // In numeric order, each number once.
  virtual std::vector<SerialPort> Present() = 0;
  // The same ports without their devices' names, which take longer to read: what the closed
  // port list needs before the window is first painted.
  virtual std::vector<SerialPort> PresentNumbers() {
    std::vector<SerialPort> ports = Present();
    for (SerialPort& port : ports) {
      port.name.clear();
    }
    return ports;
  }
  // Opens the port alone and closes it at once. Never while the bus library may hold it: to
  // the library, a port held even briefly is a port in use.
  virtual PortAccess TryOpen(int number) = 0;
};

}  // namespace quorvel
