// One simulated axis: its number on the bus and its device memory, as it works now and as it
// keeps it over a power cycle.
#pragma once

#include <cstdint>
#include <map>
#include <set>

namespace zvntsim {

using Memory = std::map<int32_t, int32_t>;

inline constexpr int32_t kBaudCodeAddress = 9;
inline constexpr int32_t kResponseDelayAddress = 12;
inline constexpr int32_t kFactoryBaudCode = 4;
inline constexpr int32_t kFactoryResponseDelay = 255;

bool isValidBaudCode(int32_t code);

struct Device {
  int identity = 0;  // the number the config gave it: names it in the state file for good
  int number = 0;
  Memory working;
  int storedNumber = 0;
  Memory stored;
  bool everStored = false;  // only such axes go to the state file, so config edits still count

  int32_t read(int32_t address) const;
  bool write(int32_t address, int32_t value);
  // `kept`: addresses whose stored value stays as it was, whatever working memory holds.
  void store(const std::set<int32_t>& kept);
  void loadParameters() { working = stored; }
  void powerOn();
};

Device makeDevice(int identity, const Memory& memory);

}  // namespace zvntsim
