// Refusals a tester asks for in the config file, so that the program's failure paths can be
// reached without a broken axis.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zvntsim {

struct FaultRule {
  enum class Kind { EveryCall, NthCall, Axis, Command };
  Kind kind = Kind::EveryCall;
  std::string exportName;  // unused for Command
  int64_t number = 0;      // the call count for NthCall, the axis for Axis
  std::string command;     // for Command
};

class FaultInjector {
 public:
  explicit FaultInjector(std::vector<FaultRule> rules) : rules_(std::move(rules)) {}

  // Counts the call (refused or not), then tells whether a rule refuses it.
  bool refuses(std::string_view exportName, std::optional<int32_t> axis = std::nullopt,
               std::optional<std::string_view> command = std::nullopt);

 private:
  bool matches(const FaultRule& rule, std::string_view exportName, int64_t call,
               std::optional<int32_t> axis, std::optional<std::string_view> command) const;

  std::vector<FaultRule> rules_;
  std::map<std::string, int64_t, std::less<>> calls_;
};

}  // namespace zvntsim
