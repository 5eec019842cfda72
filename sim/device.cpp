#include "device.h"

#include <algorithm>
#include <utility>

#include "axis/baud_table.h"

namespace zvntsim {

// The codes of the program's own table: a rate added there is one the stand-in's axes run at.
bool isValidBaudCode(int32_t code) {
  return std::any_of(quorvel::kBaudTable.begin(), quorvel::kBaudTable.end(),
                     [code](const quorvel::BaudRow& row) { return row.code == code; });
}

int32_t Device::read(int32_t address) const {
  const auto found = working.find(address);
  return found == working.end() ? 0 : found->second;
}

bool Device::write(int32_t address, int32_t value) {
  // An axis takes only a baud rate it can run at; every other cell takes any value.
  if (address == kBaudCodeAddress && !isValidBaudCode(value)) return false;
  working[address] = value;
  return true;
}

void Device::store(const std::set<int32_t>& kept) {
  Memory next = working;
  for (const int32_t address : kept) {
    const auto old = stored.find(address);
    if (old == stored.end()) {
      next.erase(address);
    } else {
      next[address] = old->second;
    }
  }
  stored = std::move(next);
  storedNumber = number;
  everStored = true;
}

void Device::powerOn() {
  working = stored;
  number = storedNumber;
}

Device makeDevice(int identity, const Memory& memory) {
  Device device;
  device.identity = identity;
  device.number = identity;
  device.storedNumber = identity;
  device.stored = memory;
  device.working = memory;
  return device;
}

}  // namespace zvntsim
