// A serial port the PC has, for as long as a test needs it: listed in the system's
// serial-communication device map and, with a name, as a device of the ports class. Both live in
// the Wine prefix that all tests share, so only tests that run alone may use it.
#pragma once

#include <windows.h>
#include <setupapi.h>

#include <string>

namespace quorvel::test {

class PresentPort {
 public:
  // `friendlyName` as a driver gives it, e.g. "USB Serial Port (COM12)"; empty: no device.
  PresentPort(int number, const std::wstring& friendlyName);
  ~PresentPort();
  PresentPort(const PresentPort&) = delete;
  PresentPort& operator=(const PresentPort&) = delete;

  bool Ready() const { return ready_; }

 private:
  std::wstring valueName_;
  HDEVINFO devices_ = INVALID_HANDLE_VALUE;
  SP_DEVINFO_DATA device_{};
  bool hasDevice_ = false;
  bool ready_ = false;
};

}  // namespace quorvel::test
