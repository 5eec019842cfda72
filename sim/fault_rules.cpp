#include "fault_rules.h"

#include <array>

#include "text_scan.h"

namespace zvntsim {
namespace {

constexpr std::array<std::pair<ExceptionKind, std::string_view>, 4> kExceptionKindNames{{
    {ExceptionKind::AccessViolation, "access-violation"},
    {ExceptionKind::CppException, "cpp-exception"},
    {ExceptionKind::Breakpoint, "breakpoint"},
    {ExceptionKind::StackOverflow, "stack-overflow"},
}};

}  // namespace

std::string_view exceptionKindName(ExceptionKind kind) {
  for (const auto& [known, name] : kExceptionKindNames) {
    if (known == kind) return name;
  }
  return "unknown";
}

std::optional<ExceptionKind> parseExceptionKind(std::string_view word) {
  for (const auto& [kind, name] : kExceptionKindNames) {
    if (equalsIgnoringCase(word, name)) return kind;
  }
  return std::nullopt;
}

CallEffects FaultInjector::onCall(std::string_view exportName, std::optional<int32_t> axis,
                                  std::optional<std::string_view> command) {
  auto counter = calls_.find(exportName);
  if (counter == calls_.end()) counter = calls_.emplace(std::string(exportName), 0).first;
  const int64_t call = ++counter->second;
  CallEffects effects;
  for (const FaultRule& rule : rules_) {
    if (!matches(rule, exportName, call, axis, command)) continue;
    switch (rule.action) {
      case FaultRule::Action::Refuse:
        effects.refuse = true;
        break;
      case FaultRule::Action::Crash:
        effects.crash = rule.exception;
        break;
      case FaultRule::Action::Untouched:
        effects.untouched = true;
        break;
      case FaultRule::Action::Result:
        effects.result = rule.value;  // the last matching line wins
        break;
    }
  }
  return effects;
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
