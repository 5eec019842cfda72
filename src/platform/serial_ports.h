// The serial ports present on the PC, as the system lists them.
#pragma once

#include <string>
#include <vector>

namespace quorvel {

// The highest number the system gives a serial port. The port list offers nothing above it, as
// quorvelc's --port and the stand-in library take nothing above it either.
inline constexpr int kHighestComPort = 255;

struct SerialPort {
  int number = 0;     // 12 for COM12
  std::wstring name;  // the device's name, where the system has one
  bool operator==(const SerialPort&) const = default;
};

class SerialPortList {
 public:
  virtual ~SerialPortList() = default;
  // In numeric order, each number once.
  virtual std::vector<SerialPort> Present() = 0;
};

}  // namespace quorvel
