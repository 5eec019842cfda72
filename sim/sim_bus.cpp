#include "sim_bus.h"

#include <algorithm>
#include <utility>

namespace zvntsim {
namespace {

bool isAxisNumber(int32_t axis) { return axis >= 0 && axis < kAxisCount; }

size_t index(int value) { return static_cast<size_t>(value); }

}  // namespace

Ports buildPorts(const SimConfig& config, const std::vector<StoredAxis>& stored,
                 std::vector<std::string>& notes) {
  Ports ports;
  for (size_t p = 0; p < ports.size(); ++p) {
    ports[p].connects = config.ports[p].connects;
    for (const AxisConfig& axis : config.ports[p].axes) {
      ports[p].devices.push_back(makeDevice(axis.number, axis.memory));
    }
  }
  for (const StoredAxis& axis : stored) {
    auto& devices = ports[index(axis.port)].devices;
    const auto device = std::find_if(devices.begin(), devices.end(),
                                     [&](const Device& d) { return d.identity == axis.identity; });
    if (device == devices.end()) {
      notes.push_back("stored axis " + std::string(1, hexDigitText(axis.identity)) + " on " +
                      portName(axis.port) + " is not in the config: left out");
      continue;
    }
    device->storedNumber = axis.number;
    device->stored = axis.memory;
    device->everStored = true;
    device->powerOn();
  }
  return ports;
}

Bus::Bus(Ports ports, SetupTime setup, Clock clock)
    : ports_(std::move(ports)), setup_(setup), clock_(std::move(clock)) {}

void Bus::reopen() {
  // A new search meets every axis as it comes out of power-on: with its stored values.
  for (PortBus& port : ports_) {
    for (Device& device : port.devices) device.powerOn();
  }
  close();
  state_ = LinkState::Opened;
}

int32_t Bus::init(int port) {
  if (state_ == LinkState::Opened && port >= 0) {
    port_ = port;
    state_ = LinkState::SettingUp;
    passes_ = 0;
    started_ = clock_();
  } else if (state_ == LinkState::Idle || state_ == LinkState::Opened || port != port_) {
    // Nothing reopened, no such port, or another port than the one being set up: there is no
    // connection to wait for, and a caller polling for one must see the set-up end.
    close();
    state_ = LinkState::NoConnection;
    return 0;
  }
  if (state_ == LinkState::SettingUp) {
    ++passes_;
    if (setupDone()) finishSetup();
  }
  return state_ == LinkState::Connected ? 1 : 0;
}

void Bus::giveUp() {
  close();
  state_ = LinkState::NoConnection;
}

bool Bus::setupDone() const {
  if (setup_.unit == SetupTime::Unit::Passes) return passes_ >= setup_.amount;
  return (clock_() - started_).count() >= setup_.amount;
}

void Bus::finishSetup() {
  known_ = {};
  if (!ports_[index(port_)].connects) {
    state_ = LinkState::NoConnection;
    return;
  }
  state_ = LinkState::Connected;
  for (int number = 0; number < kAxisCount; ++number) {
    known_[index(number)] = devicesAt(number) == 1;
  }
}

std::array<int16_t, kAxisCount> Bus::axesTable() const {
  std::array<int16_t, kAxisCount> table{};
  for (size_t number = 0; number < table.size(); ++number) {
    table[number] = (state_ == LinkState::Connected && known_[number]) ? int16_t{0} : int16_t{-1};
  }
  return table;
}

void Bus::close() {
  state_ = LinkState::Idle;
  port_ = -1;
  known_ = {};
}

Device* Bus::addressed(int32_t axis) {
  if (state_ != LinkState::Connected || !isAxisNumber(axis) || !known_[index(axis)]) return nullptr;
  return answering(axis);
}

bool Bus::renumber(int32_t axis, int newNumber) {
  Device* device = addressed(axis);
  if (device == nullptr || !isAxisNumber(newNumber)) return false;
  if (newNumber != device->number && devicesAt(newNumber) > 0) return false;
  device->number = newNumber;
  return true;
}

bool Bus::exchange(int32_t oldAxis, int32_t newAxis) {
  if (state_ != LinkState::Connected || !isAxisNumber(oldAxis) || !isAxisNumber(newAxis))
    return false;
  std::swap(known_[index(oldAxis)], known_[index(newAxis)]);
  return true;
}

std::vector<StoredAxis> Bus::storedAxes() const {
  std::vector<StoredAxis> axes;
  for (size_t p = 0; p < ports_.size(); ++p) {
    for (const Device& device : ports_[p].devices) {
      if (device.everStored) {
        axes.push_back({static_cast<int>(p), device.identity, device.storedNumber, device.stored});
      }
    }
  }
  return axes;
}

int Bus::devicesAt(int number) const {
  const auto& devices = ports_[index(port_)].devices;
  return static_cast<int>(std::count_if(devices.begin(), devices.end(),
                                        [&](const Device& d) { return d.number == number; }));
}

Device* Bus::answering(int number) {
  // Two axes under one number garble each other's answers: neither is heard.
  if (devicesAt(number) != 1) return nullptr;
  auto& devices = ports_[index(port_)].devices;
  return &*std::find_if(devices.begin(), devices.end(),
                        [&](const Device& d) { return d.number == number; });
}

}  // namespace zvntsim
