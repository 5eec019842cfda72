// The simulated Zarvi-NET: the axes on each port, the set-up of a connection, and the library's
// own table of the axis numbers it found, through which every per-axis call is addressed.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "device.h"
#include "sim_config.h"
#include "sim_state.h"
#include "text_scan.h"

namespace zvntsim {

using Clock = std::function<std::chrono::milliseconds()>;

// 2 and 4 are what the program tests; the others only tell a log reader where the bus is.
enum class LinkState : int32_t {
  Idle = 0,
  Opened = 1,
  NoConnection = 2,
  SettingUp = 3,
  Connected = 4
};

struct PortBus {
  bool connects = false;
  std::vector<Device> devices;
};

using Ports = std::array<PortBus, kPortCount>;

// The config's axes with what the state file says they stored; notes name stored axes the
// config no longer has.
Ports buildPorts(const SimConfig& config, const std::vector<StoredAxis>& stored,
                 std::vector<std::string>& notes);

class Bus {
 public:
  Bus(Ports ports, SetupTime setup, Clock clock);

  void reopen();
  // port: 0 for COM1, or -1 for a text that names no port. The first call after reopen starts
  // the set-up on that port, later calls for it continue it; returns 1 once connected.
  int32_t init(int port);
  LinkState state() const { return state_; }
  // The set-up ends at once without a connection, as when its port cannot be opened.
  void giveUp();
  std::array<int16_t, kAxisCount> axesTable() const;
  void close();

  // The axis that answers when the library addresses this number, or null.
  Device* addressed(int32_t axis);
  bool renumber(int32_t axis, int newNumber);
  bool exchange(int32_t oldAxis, int32_t newAxis);

  std::vector<StoredAxis> storedAxes() const;

 private:
  bool setupDone() const;
  void finishSetup();
  int devicesAt(int number) const;
  Device* answering(int number);

  Ports ports_;
  SetupTime setup_;
  Clock clock_;
  LinkState state_ = LinkState::Idle;
  int port_ = -1;
  int64_t passes_ = 0;
  std::chrono::milliseconds started_{0};
  std::array<bool, kAxisCount> known_{};
};

}  // namespace zvntsim
