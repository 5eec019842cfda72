// What the simulated bus looks like: read from the config file beside the DLL, on top of a
// built-in default that needs no file at all.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device.h"
#include "fault_rules.h"
#include "query_luck.h"
#include "text_scan.h"

namespace zvntsim {

inline constexpr std::string_view kConfigFileName = "zvntsim.cfg";

struct SetupTime {
  enum class Unit { Milliseconds, Passes };
  Unit unit = Unit::Milliseconds;
  int64_t amount = 1500;  // long enough for a user to see the program's progress bar
};

struct AxisConfig {
  int number = 0;
  Memory memory;
};

struct PortConfig {
  bool connects = false;
  std::vector<AxisConfig> axes;
};

// How the library fills the caller's axes table, beyond what it found on the bus.
struct AxesTableFaults {
  std::array<std::optional<int16_t>, kAxisCount> entries;  // reported whatever was found
  int filled = kAxisCount + 1;  // entries from 0 that are written; the rest stay as they were
};

// An address whose writes an axis takes but that "V5" leaves as it was stored.
struct NotStored {
  int32_t address = 0;
  std::optional<int> axis;  // the number the axis answers to; none: every axis
};

// How the library holds its serial port: not at all (the default), or alone from the set-up to
// the close ("open-port"), and then perhaps let go late ("release-port").
struct PortHolding {
  bool open = false;
  std::optional<int64_t> releaseDelayMs;  // after the close, on a thread of the library's own
  std::optional<ExceptionKind> releaseThreadCrash;  // raised there instead of letting the port go
};

struct SimConfig {
  SetupTime setup;
  std::array<PortConfig, kPortCount> ports;
  std::vector<FaultRule> faults;
  std::string logFile;       // empty: no call log
  bool logAllPolls = false;  // false: a polling call is logged only when its line changes
  int64_t delayMs = 0;       // added to every call
  std::map<std::string, int64_t, std::less<>> exportDelayMs;  // instead of delayMs for that export
  AxesTableFaults axesTable;
  std::vector<NotStored> notStored;
  PortHolding portHolding;
  QueryHabits queries;  // a bus that loses or slows its queries: "lose-queries", "query-time", "seed"
};

struct ConfigResult {
  SimConfig config;
  std::vector<std::string> notes;  // one per line that was ignored, and why
};

SimConfig defaultConfig();
Memory factoryMemory();
ConfigResult parseConfig(std::string_view text);

}  // namespace zvntsim
