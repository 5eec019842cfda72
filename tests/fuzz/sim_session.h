// A stand-in library on an in-memory disk, searched and used the way the program uses it, with
// the rules every answer must keep whatever its files said.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "sim_config.h"
#include "sim_fixture.h"

namespace zvntsim::fuzz {

// Reopen, then poll the set-up with the clock moving on, as the program's bounded search does.
inline bool Search(testing::SimHarness& h, int port) {
  const std::string name = portName(port);
  int32_t searchTable[17] = {};
  h.sim->reopenZvnt();
  for (int pass = 0; pass < 64; ++pass) {
    if (h.sim->initZvntConfig(name.c_str(), 20, 3, 0, 0, searchTable) == 1) return true;
    if (h.sim->getZvntState() == 2) return false;
    h.now += std::chrono::milliseconds(100);
  }
  return false;
}

// The axes get_axes lists: each entry 0 (answers) or -1, and the closing entry 0; a table left
// as it was comes only with a refusal.
inline std::vector<int> Answering(testing::SimHarness& h) {
  constexpr int16_t kUntouched = 0x5A5A;
  int16_t table[17];
  std::fill(std::begin(table), std::end(table), kUntouched);
  const int32_t result = h.sim->getAxes(table);
  if (std::all_of(std::begin(table), std::end(table), [](int16_t e) { return e == kUntouched; })) {
    QUORVEL_FUZZ_CHECK(result != 1);
    return {};
  }
  std::vector<int> axes;
  for (int number = 0; number < kAxisCount; ++number) {
    QUORVEL_FUZZ_CHECK(table[number] == 0 || table[number] == -1);
    if (table[number] == 0) axes.push_back(number);
  }
  QUORVEL_FUZZ_CHECK(table[kAxisCount] == 0);
  return axes;
}

// Queries and reads every answering axis, then changes its delay and stores it. Returns the
// axes whose store was taken, with the value stored.
inline std::vector<std::pair<int, int32_t>> UseEveryAxis(testing::SimHarness& h, int32_t delay) {
  std::vector<std::pair<int, int32_t>> stored;
  for (const int axis : Answering(h)) {
    testing::q1(*h.sim, axis);
    testing::read(*h.sim, axis, 9);
    testing::read(*h.sim, axis, 12);
    if (testing::write(*h.sim, axis, 12, delay) == 1 && testing::v5(*h.sim, axis) == 1) {
      stored.emplace_back(axis, delay);
    }
  }
  return stored;
}

using StoredOnPorts = std::vector<std::pair<int, std::vector<std::pair<int, int32_t>>>>;

// Every port the config connects, and the first it does not: the other unconnected ones end
// their set-up the same way, and searching all 255 would slow each run many times over.
inline std::vector<int> PortsWorthASearch(const SimConfig& config) {
  std::vector<int> ports;
  bool unconnectedTaken = false;
  for (int port = 0; port < kPortCount; ++port) {
    const bool connects = config.ports[static_cast<size_t>(port)].connects;
    if (connects || !unconnectedTaken) ports.push_back(port);
    unconnectedTaken = unconnectedTaken || !connects;
  }
  return ports;
}

// Those ports in turn: search, use every axis that answers.
inline StoredOnPorts UseEveryPort(testing::SimHarness& h, const SimConfig& config, int32_t delay) {
  StoredOnPorts stored;
  for (const int port : PortsWorthASearch(config)) {
    if (Search(h, port)) stored.emplace_back(port, UseEveryAxis(h, delay + port));
  }
  return stored;
}

// After a restart the axes that stored must answer under the same numbers with what they stored.
inline void CheckStoredSurviveARestart(testing::SimHarness& h, const StoredOnPorts& stored) {
  h.restart();
  for (const auto& [port, axesStored] : stored) {
    if (axesStored.empty()) continue;
    QUORVEL_FUZZ_CHECK(Search(h, port));
    const std::vector<int> axes = Answering(h);
    for (const auto& [axis, delay] : axesStored) {
      QUORVEL_FUZZ_CHECK(std::find(axes.begin(), axes.end(), axis) != axes.end());
      QUORVEL_FUZZ_CHECK(testing::read(*h.sim, axis, 12) == delay);
    }
  }
}

}  // namespace zvntsim::fuzz
