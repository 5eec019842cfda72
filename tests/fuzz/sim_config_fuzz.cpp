// The stand-in's config file (zvntsim.cfg): what the parser takes must describe a bus the
// simulator can run, and a library started with it must answer within its rules.
// Input: the file's bytes.
#include <algorithm>
#include <set>

#include "export_names.h"
#include "sim_config.h"
#include "sim_session.h"

namespace zvntsim {
namespace {

void CheckConfig(const ConfigResult& result, std::string_view text) {
  const SimConfig& config = result.config;
  QUORVEL_FUZZ_CHECK(result.notes.size() <= splitLines(text).size());
  QUORVEL_FUZZ_CHECK(config.setup.amount >= 0);
  for (const PortConfig& port : config.ports) {
    std::set<int> numbers;
    for (const AxisConfig& axis : port.axes) {
      QUORVEL_FUZZ_CHECK(axis.number >= 0 && axis.number < kAxisCount);
      QUORVEL_FUZZ_CHECK(numbers.insert(axis.number).second);
    }
  }
  for (const char c : config.logFile) {
    QUORVEL_FUZZ_CHECK(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' ||
                       c == '-');
  }
  QUORVEL_FUZZ_CHECK(config.logFile.find('/') == std::string::npos);
  for (const FaultRule& rule : config.faults) {
    if (rule.kind == FaultRule::Kind::Command) {
      QUORVEL_FUZZ_CHECK(!rule.command.empty());
      continue;
    }
    QUORVEL_FUZZ_CHECK(std::find(kExportNames.begin(), kExportNames.end(), rule.exportName) !=
                       kExportNames.end());
    if (rule.kind == FaultRule::Kind::NthCall) QUORVEL_FUZZ_CHECK(rule.number >= 1);
    if (rule.kind == FaultRule::Kind::Axis) {
      QUORVEL_FUZZ_CHECK(rule.number >= 0 && rule.number < kAxisCount);
    }
  }
  const PortHolding& holding = config.portHolding;
  if (holding.releaseDelayMs) QUORVEL_FUZZ_CHECK(holding.open && *holding.releaseDelayMs >= 0);
  for (const NotStored& rule : config.notStored) {
    if (rule.axis) QUORVEL_FUZZ_CHECK(*rule.axis >= 0 && *rule.axis < kAxisCount);
  }
}

// The session stores a new response delay on every axis; a not-stored line for that address
// keeps the old one, so what survives a restart is then not the delay written.
bool KeepsWhatIsStored(const SimConfig& config) {
  return config.faults.empty() &&
         std::none_of(config.notStored.begin(), config.notStored.end(),
                      [](const NotStored& rule) { return rule.address == kResponseDelayAddress; });
}

}  // namespace
}  // namespace zvntsim

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zvntsim;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const ConfigResult result = parseConfig(text);
  CheckConfig(result, text);

  // With refusals configured a store may be refused after the restart too; without, it must hold.
  testing::SimHarness h(text);
  const fuzz::StoredOnPorts stored = fuzz::UseEveryPort(h, result.config, 1000);
  if (KeepsWhatIsStored(result.config)) fuzz::CheckStoredSurviveARestart(h, stored);
  return 0;
}
