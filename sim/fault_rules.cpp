#include "fault_rules.h"

#include <algorithm>

namespace zvntsim {

bool FaultInjector::refuses(std::string_view exportName, std::optional<int32_t> axis,
                            std::optional<std::string_view> command) {
  auto counter = calls_.find(exportName);
  if (counter == calls_.end()) counter = calls_.emplace(std::string(exportName), 0).first;
  const int64_t call = ++counter->second;
  return std::any_of(rules_.begin(), rules_.end(), [&](const FaultRule& rule) {
    return matches(rule, exportName, call, axis, command);
  });
}

bool FaultInjector::matches(const FaultRule& rule, std::string_view exportName, int64_t call,
                            std::optional<int32_t> axis,
                            std::optional<std::string_view> command) const {
  switch (rule.kind) {
    case FaultRule::Kind::EveryCall:
      return rule.exportName == exportName;
    case FaultRule::Kind::NthCall:
      return rule.exportName == exportName && rule.number == call;
    case FaultRule::Kind::Axis:
      return rule.exportName == exportName && axis && *axis == rule.number;
    case FaultRule::Kind::Command:
      return command && *command == rule.command;
  }
  return false;
}

}  // namespace zvntsim
