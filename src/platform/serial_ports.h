// The serial ports present on the PC, as the system lists them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// The highest number the system gives a serial port. The port list offers nothing above it, as
// quorvelc's --port and the stand-in library take nothing above it either.
inline constexpr int kHighestComPort = 255;

// "COM12" -> 12 (COM1 to COM255, either case, no leading zeros); 0 for anything else.
int ComPortNumber(std::wstring_view name);

// A serial port by its number. The texts the system and the bus library know it by ("COM12")
// are made from the number, never kept beside it.
struct ComPort {
  int number = 0;  // 12 for COM12; 0 for no port

  // COM1 to COM255 from their names (either case, no leading zeros); nullopt for anything else.
  static std::optional<ComPort> FromName(std::wstring_view name);

  std::string Name() const;       // "COM12"; empty for no port
  std::wstring WideName() const;  // L"COM12"; empty for no port
  bool operator==(const ComPort&) const = default;
};

struct SerialPort {
  int number = 0;     // 12 for COM12
  std::wstring name;  // the device's name, where the system has one
  bool operator==(const SerialPort&) const = default;
};

// What opening a port alone told about it.
enum class PortAccess {
  Opens,     // the PC has it and no other program holds it
  Missing,   // the PC has no such port, or its device is being removed
  InUse,     // another program holds it
  Failed,    // it could not be opened for another reason
  NoAnswer,  // the open had not come back when the asker stopped waiting
};

struct PortCheck {
  PortAccess access = PortAccess::Opens;
  uint32_t error = 0;      // the system's error number, where the open failed
  std::wstring errorText;  // the system's words for it, without a closing full stop
  bool operator==(const PortCheck&) const = default;
};

// An open running on a thread of its own, asked rather than waited for.
class PendingOpen {
 public:
  virtual ~PendingOpen() = default;
  // nullopt while the open has not come back.
  virtual std::optional<PortCheck> Result() = 0;
};

// Runs `open` on a thread of its own. The pending open may be dropped at any time: an open that
// comes back later ends on its thread, its port closed by `open` itself, and nobody hears of it.
std::unique_ptr<PendingOpen> OpenOnThread(std::function<PortCheck()> open);

// A pending open that has its answer already.
std::unique_ptr<PendingOpen> OpenDone(PortCheck check);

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
  virtual PortCheck TryOpen(int number) = 0;
  // The same open, started and not waited for: an open can take seconds (a Bluetooth port
  // makes its connection first). Done at once here; the system's ports open on a thread.
  virtual std::unique_ptr<PendingOpen> StartOpen(int number) { return OpenDone(TryOpen(number)); }
};

// Whether the system lists the port among those present.
bool PortListed(SerialPortList& ports, ComPort port);

}  // namespace quorvel
