#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>

#include "export_names.h"
#include "sim_config.h"

namespace zvntsim {
namespace {

using Words = std::span<const std::string_view>;
using Problem = std::optional<std::string>;  // empty when the line was taken

std::string quote(std::string_view word) { return "\"" + std::string(word) + "\""; }

bool isPlainFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
  });
}

bool endsWithIgnoringCase(std::string_view text, std::string_view end) {
  return text.size() >= end.size() &&
         equalsIgnoringCase(text.substr(text.size() - end.size()), end);
}

// The log must not grow into a file the simulator reads, nor into a program beside it.
bool isOneOfOurFiles(std::string_view name) {
  return equalsIgnoringCase(name, kConfigFileName) || endsWithIgnoringCase(name, ".state") ||
         endsWithIgnoringCase(name, ".tmp") || endsWithIgnoringCase(name, ".dll") ||
         endsWithIgnoringCase(name, ".exe");
}

template <size_t N>
bool isOneOf(std::string_view name, const std::array<std::string_view, N>& names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

class ConfigParser {
 public:
  ConfigResult run(std::string_view text);

 private:
  Problem apply(Words words);
  Problem setup(Words words);
  Problem log(Words words);
  Problem logPolls(Words words);
  Problem port(Words words);
  Problem axis(Words words);
  Problem refuse(Words words);
  Problem exportRule(Words words, FaultRule rule);
  Problem result(Words words);
  Problem untouched(Words words);
  Problem crash(Words words);
  Problem delay(Words words);
  Problem axesEntry(Words words);
  Problem axesFill(Words words);
  Problem notStored(Words words);
  Problem openPort(Words words);
  Problem releasePort(Words words);
  Problem crashReleaseThread(Words words);
  Problem loseQueries(Words words);
  Problem queryTime(Words words);
  Problem seed(Words words);
  PortConfig& described(int port);

  SimConfig config_ = defaultConfig();
  std::array<bool, kPortCount> described_{};
};

ConfigResult ConfigParser::run(std::string_view text) {
  std::vector<std::string> notes;
  int lineNumber = 0;
  for (const std::string_view line : splitLines(text)) {
    ++lineNumber;
    const auto words = splitWords(line);
    if (words.empty() || words.front().front() == '#') continue;
    if (const Problem problem = apply(words)) {
      notes.push_back(std::string(kConfigFileName) + " line " + std::to_string(lineNumber) +
                      " ignored (" + *problem + "): " + std::string(line));
    }
  }
  const PortHolding& holding = config_.portHolding;
  if (holding.releaseThreadCrash && !holding.releaseDelayMs) {
    notes.push_back(std::string(kConfigFileName) +
                    ": crash release-thread does nothing without a release-port line");
  }
  return {std::move(config_), std::move(notes)};
}

Problem ConfigParser::apply(Words words) {
  const std::string_view keyword = words.front();
  if (equalsIgnoringCase(keyword, "setup")) return setup(words);
  if (equalsIgnoringCase(keyword, "log")) return log(words);
  if (equalsIgnoringCase(keyword, "log-polls")) return logPolls(words);
  if (equalsIgnoringCase(keyword, "port")) return port(words);
  if (equalsIgnoringCase(keyword, "axis")) return axis(words);
  if (equalsIgnoringCase(keyword, "refuse")) return refuse(words);
  if (equalsIgnoringCase(keyword, "result")) return result(words);
  if (equalsIgnoringCase(keyword, "untouched")) return untouched(words);
  if (equalsIgnoringCase(keyword, "crash")) return crash(words);
  if (equalsIgnoringCase(keyword, "delay")) return delay(words);
  if (equalsIgnoringCase(keyword, "axes-entry")) return axesEntry(words);
  if (equalsIgnoringCase(keyword, "axes-fill")) return axesFill(words);
  if (equalsIgnoringCase(keyword, "not-stored")) return notStored(words);
  if (equalsIgnoringCase(keyword, "open-port")) return openPort(words);
  if (equalsIgnoringCase(keyword, "release-port")) return releasePort(words);
  if (equalsIgnoringCase(keyword, "lose-queries")) return loseQueries(words);
  if (equalsIgnoringCase(keyword, "query-time")) return queryTime(words);
  if (equalsIgnoringCase(keyword, "seed")) return seed(words);
  return "unknown setting " + quote(keyword);
}

Problem ConfigParser::setup(Words words) {
  if (words.size() != 3) return "expected: setup <number> ms|passes";
  const auto amount = parseInt32(words[1]);
  if (!amount || *amount < 0) return "not a number of 0 or more: " + quote(words[1]);
  if (equalsIgnoringCase(words[2], "ms")) {
    config_.setup = {SetupTime::Unit::Milliseconds, *amount};
  } else if (equalsIgnoringCase(words[2], "passes")) {
    config_.setup = {SetupTime::Unit::Passes, *amount};
  } else {
    return "unit is neither ms nor passes: " + quote(words[2]);
  }
  return std::nullopt;
}

Problem ConfigParser::log(Words words) {
  if (words.size() != 2) return "expected: log <file name>";
  if (!isPlainFileName(words[1])) return "file name may hold only letters, digits, . _ -";
  if (isOneOfOurFiles(words[1])) return "not a log name: " + quote(words[1]);
  config_.logFile = std::string(words[1]);
  return std::nullopt;
}

Problem ConfigParser::logPolls(Words words) {
  if (words.size() == 2 && equalsIgnoringCase(words[1], "all")) {
    config_.logAllPolls = true;
  } else if (words.size() == 2 && equalsIgnoringCase(words[1], "changes")) {
    config_.logAllPolls = false;
  } else {
    return "expected: log-polls all|changes";
  }
  return std::nullopt;
}

Problem ConfigParser::port(Words words) {
  if (words.size() != 3) return "expected: port COM<1-255> connected|unconnected";
  const auto index = parsePort(words[1]);
  if (!index) return "not a port COM1-COM255: " + quote(words[1]);
  if (equalsIgnoringCase(words[2], "connected")) {
    described(*index).connects = true;
  } else if (equalsIgnoringCase(words[2], "unconnected")) {
    described(*index).connects = false;
  } else {
    return "neither connected nor unconnected: " + quote(words[2]);
  }
  return std::nullopt;
}

Problem ConfigParser::axis(Words words) {
  if (words.size() < 3) return "expected: axis COM<1-255> <hex digit> [address=value ...]";
  const auto index = parsePort(words[1]);
  if (!index) return "not a port COM1-COM255: " + quote(words[1]);
  const auto number = parseHexDigit(words[2]);
  if (!number) return "not an axis number 0-F: " + quote(words[2]);
  AxisConfig axisConfig{*number, factoryMemory()};
  for (const std::string_view word : words.subspan(3)) {
    const auto cell = parseMemoryWord(word);
    if (!cell) return "not address=value: " + quote(word);
    axisConfig.memory[cell->first] = cell->second;
  }
  PortConfig& portConfig = described(*index);
  const bool taken = std::any_of(portConfig.axes.begin(), portConfig.axes.end(),
                                 [&](const AxisConfig& a) { return a.number == *number; });
  if (taken) return "axis " + std::string(words[2]) + " is already on " + portName(*index);
  portConfig.axes.push_back(std::move(axisConfig));
  return std::nullopt;
}

Problem ConfigParser::refuse(Words words) {
  if (words.size() >= 2 && equalsIgnoringCase(words[1], "command")) {
    if (words.size() != 3) return "expected: refuse command <text>";
    config_.faults.push_back({FaultRule::Kind::Command, {}, 0, std::string(words[2])});
    return std::nullopt;
  }
  if (words.size() != 2 && words.size() != 4) {
    return "expected: refuse <export> [call <n> | axis <hex digit>] or refuse command <text>";
  }
  return exportRule(words.subspan(1), {});
}

// <export> [call <n> | axis <hex digit>]: which calls the rule applies to.
Problem ConfigParser::exportRule(Words words, FaultRule rule) {
  rule.exportName = std::string(words[0]);
  if (!isOneOf(words[0], kExportNames)) return "no such export " + quote(words[0]);
  if (words.size() == 1) {
    rule.kind = FaultRule::Kind::EveryCall;
  } else if (equalsIgnoringCase(words[1], "call")) {
    const auto call = parseInt32(words[2]);
    if (!call || *call < 1) return "not a call number of 1 or more: " + quote(words[2]);
    rule.kind = FaultRule::Kind::NthCall;
    rule.number = *call;
  } else if (equalsIgnoringCase(words[1], "axis")) {
    if (!isOneOf(words[0], kExportsWithAxis)) return rule.exportName + " takes no axis";
    const auto axisNumber = parseHexDigit(words[2]);
    if (!axisNumber) return "not an axis number 0-F: " + quote(words[2]);
    rule.kind = FaultRule::Kind::Axis;
    rule.number = *axisNumber;
  } else {
    return "expected call or axis after the export: " + quote(words[1]);
  }
  config_.faults.push_back(std::move(rule));
  return std::nullopt;
}

Problem ConfigParser::result(Words words) {
  if (words.size() != 3 && words.size() != 5) {
    return "expected: result <export> <value> [call <n> | axis <hex digit>]";
  }
  const auto value = parseInt32(words[2]);
  if (!value) return "not a 32-bit number: " + quote(words[2]);
  FaultRule rule;
  rule.action = FaultRule::Action::Result;
  rule.value = *value;
  std::vector<std::string_view> ruleWords{words[1]};
  ruleWords.insert(ruleWords.end(), words.begin() + 3, words.end());
  return exportRule(ruleWords, std::move(rule));
}

Problem ConfigParser::untouched(Words words) {
  if (words.size() != 2 && words.size() != 4) {
    return "expected: untouched <export> [call <n> | axis <hex digit>]";
  }
  if (isOneOf(words[1], kExportNames) && !isOneOf(words[1], kExportsWithOutput)) {
    return std::string(words[1]) + " has no output to leave untouched";
  }
  FaultRule rule;
  rule.action = FaultRule::Action::Untouched;
  return exportRule(words.subspan(1), std::move(rule));
}

// crash <export> [call <n> | axis <hex digit>] [as <kind>], or crash release-thread [as <kind>].
Problem ConfigParser::crash(Words words) {
  FaultRule rule;
  rule.action = FaultRule::Action::Crash;
  if (words.size() >= 4 && equalsIgnoringCase(words[words.size() - 2], "as")) {
    const auto kind = parseExceptionKind(words.back());
    if (!kind) {
      return "not access-violation, cpp-exception, breakpoint or stack-overflow: " +
             quote(words.back());
    }
    rule.exception = *kind;
    words = words.first(words.size() - 2);
  }
  if (words.size() >= 2 && equalsIgnoringCase(words[1], "release-thread")) {
    if (words.size() != 2) return "expected: crash release-thread [as <kind>]";
    config_.portHolding.releaseThreadCrash = rule.exception;
    return std::nullopt;
  }
  if (words.size() != 2 && words.size() != 4) {
    return "expected: crash <export> [call <n> | axis <hex digit>] [as <kind>]";
  }
  return exportRule(words.subspan(1), std::move(rule));
}

Problem ConfigParser::delay(Words words) {
  if (words.size() != 3 && words.size() != 4) return "expected: delay [<export>] <number> ms";
  const std::string_view amountWord = words[words.size() - 2];
  const auto amount = parseInt32(amountWord);
  if (!amount || *amount < 0) return "not a number of 0 or more: " + quote(amountWord);
  if (!equalsIgnoringCase(words.back(), "ms")) return "unit is not ms: " + quote(words.back());
  if (words.size() == 3) {
    config_.delayMs = *amount;
    return std::nullopt;
  }
  if (!isOneOf(words[1], kExportNames)) return "no such export " + quote(words[1]);
  config_.exportDelayMs.insert_or_assign(std::string(words[1]), *amount);
  return std::nullopt;
}

Problem ConfigParser::axesEntry(Words words) {
  if (words.size() != 3) return "expected: axes-entry <hex digit> <value>";
  const auto number = parseHexDigit(words[1]);
  if (!number) return "not an axis number 0-F: " + quote(words[1]);
  const auto value = parseInt32(words[2]);
  if (!value || *value < INT16_MIN || *value > INT16_MAX) {
    return "not a 16-bit number: " + quote(words[2]);
  }
  config_.axesTable.entries[static_cast<size_t>(*number)] = static_cast<int16_t>(*value);
  return std::nullopt;
}

Problem ConfigParser::axesFill(Words words) {
  if (words.size() != 2) return "expected: axes-fill <count>";
  const auto count = parseInt32(words[1]);
  if (!count || *count < 0 || *count > kAxisCount + 1) {
    return "not a count from 0 to 17: " + quote(words[1]);
  }
  config_.axesTable.filled = *count;
  return std::nullopt;
}

Problem ConfigParser::notStored(Words words) {
  if ((words.size() != 2 && words.size() != 4) ||
      (words.size() == 4 && !equalsIgnoringCase(words[2], "axis"))) {
    return "expected: not-stored <address> [axis <hex digit>]";
  }
  const auto address = parseInt32(words[1]);
  if (!address) return "not a 32-bit address: " + quote(words[1]);
  NotStored rule{*address, std::nullopt};
  if (words.size() == 4) {
    rule.axis = parseHexDigit(words[3]);
    if (!rule.axis) return "not an axis number 0-F: " + quote(words[3]);
  }
  config_.notStored.push_back(rule);
  return std::nullopt;
}

Problem ConfigParser::openPort(Words words) {
  if (words.size() != 1) return "expected: open-port";
  config_.portHolding.open = true;
  return std::nullopt;
}

Problem ConfigParser::releasePort(Words words) {
  if (words.size() != 3) return "expected: release-port <number> ms";
  const auto amount = parseInt32(words[1]);
  if (!amount || *amount < 0) return "not a number of 0 or more: " + quote(words[1]);
  if (!equalsIgnoringCase(words[2], "ms")) return "unit is not ms: " + quote(words[2]);
  config_.portHolding.open = true;
  config_.portHolding.releaseDelayMs = *amount;
  return std::nullopt;
}

Problem ConfigParser::loseQueries(Words words) {
  if (words.size() != 2) return "expected: lose-queries <percent>";
  const auto percent = parseInt32(words[1]);
  if (!percent || *percent < 0 || *percent > 100) {
    return "not a percentage from 0 to 100: " + quote(words[1]);
  }
  config_.queries.losePercent = *percent;
  return std::nullopt;
}

// query-time <min>-<max> ms, or query-time <n> ms for a time that never varies.
Problem ConfigParser::queryTime(Words words) {
  if (words.size() != 3) return "expected: query-time <min>-<max> ms";
  const std::string_view range = words[1];
  const size_t dash = range.find('-', 1);
  const auto low = parseInt32(range.substr(0, dash));
  const auto high = dash == std::string_view::npos ? low : parseInt32(range.substr(dash + 1));
  if (!low || !high || *low < 0 || *high < *low) {
    return "not a range <min>-<max> of 0 or more, min not above max: " + quote(range);
  }
  if (!equalsIgnoringCase(words[2], "ms")) return "unit is not ms: " + quote(words[2]);
  config_.queries.time = QueryTime{*low, *high};
  return std::nullopt;
}

Problem ConfigParser::seed(Words words) {
  if (words.size() != 2) return "expected: seed <number>";
  const auto value = parseInt32(words[1]);
  if (!value || *value < 0) return "not a number of 0 or more: " + quote(words[1]);
  config_.queries.seed = static_cast<uint64_t>(*value);
  return std::nullopt;
}

PortConfig& ConfigParser::described(int port) {
  // The file's first word on a port replaces the built-in description of that port.
  auto& portConfig = config_.ports[static_cast<size_t>(port)];
  if (!described_[static_cast<size_t>(port)]) {
    described_[static_cast<size_t>(port)] = true;
    portConfig = {true, {}};
  }
  return portConfig;
}

}  // namespace

ConfigResult parseConfig(std::string_view text) { return ConfigParser{}.run(text); }

}  // namespace zvntsim
