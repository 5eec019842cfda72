// Faults a tester asks for in the config file, so that the program's failure paths can be
// reached without a broken axis or a broken library: refusals, strange results, outputs left
// as they were, and calls that crash.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zvntsim {

// What a crashing call raises inside the library.
enum class ExceptionKind { AccessViolation, CppException, Breakpoint, StackOverflow };

// "access-violation", "cpp-exception", "breakpoint", "stack-overflow": as config lines name them.
std::string_view exceptionKindName(ExceptionKind kind);
std::optional<ExceptionKind> parseExceptionKind(std::string_view word);

struct FaultRule {
  enum class Kind { EveryCall, NthCall, Axis, Command };
  enum class Action { Refuse, Result, Untouched, Crash };
  Kind kind = Kind::EveryCall;
  std::string exportName;  // unused for Command
  int64_t number = 0;      // the call count for NthCall, the axis for Axis
  std::string command;     // for Command
  Action action = Action::Refuse;
  int32_t value = 0;                                         // the result for Result
  ExceptionKind exception = ExceptionKind::AccessViolation;  // for Crash
};

// What the matching rules do to one call. A refusal wins over everything; a crash over the rest.
struct CallEffects {
  bool refuse = false;
  std::optional<ExceptionKind> crash;  // of several matching crash lines, the last one's kind
  bool untouched = false;
  std::optional<int32_t> result;
};

class FaultInjector {
 public:
  explicit FaultInjector(std::vector<FaultRule> rules) : rules_(std::move(rules)) {}

  // Counts the call (whatever happens to it), then collects what the matching rules do to it.
  CallEffects onCall(std::string_view exportName, std::optional<int32_t> axis = std::nullopt,
                     std::optional<std::string_view> command = std::nullopt);
  bool refuses(std::string_view exportName, std::optional<int32_t> axis = std::nullopt,
               std::optional<std::string_view> command = std::nullopt) {
    return onCall(exportName, axis, command).refuse;
  }

 private:
  bool matches(const FaultRule& rule, std::string_view exportName, int64_t call,
               std::optional<int32_t> axis, std::optional<std::string_view> command) const;

  std::vector<FaultRule> rules_;
  std::map<std::string, int64_t, std::less<>> calls_;
};

}  // namespace zvntsim
