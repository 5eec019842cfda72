// The simulator's only way to a serial port, for a library that holds its port as real ones do
// ("open-port", "release-port"): implemented with Win32 calls in the DLL, faked in tests.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "fault_rules.h"

namespace zvntsim {

// An open port; destroying it lets the port go.
class HeldPort {
 public:
  virtual ~HeldPort() = default;
};

struct PortOpening {
  std::unique_ptr<HeldPort> port;  // null when the open failed
  uint32_t error = 0;              // then the system's error number
};

// What the library's own thread does once the close has returned.
struct LateRelease {
  std::chrono::milliseconds delay{0};
  std::optional<ExceptionKind> crash;  // raised instead of letting the port go
  std::string note;                    // for the call log: when let go, or just before the crash
};

class PortAccess {
 public:
  virtual ~PortAccess() = default;
  // Opens COM<port + 1> alone, for reading and writing.
  virtual PortOpening open(int port) = 0;
  // Returns at once; the delay later a thread of the library's own lets the port go, or raises
  // the crash instead.
  virtual void releaseLater(std::unique_ptr<HeldPort> port, LateRelease release) = 0;
};

// For a simulator made without a port: every open fails as for a port the PC does not have.
PortAccess& noPorts();

}  // namespace zvntsim
