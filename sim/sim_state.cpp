#include "sim_state.h"

#include <optional>

#include "text_scan.h"

namespace zvntsim {
namespace {

constexpr std::string_view kNumberPrefix = "number=";

std::optional<StoredAxis> parseStoredAxis(const std::vector<std::string_view>& words) {
  if (words.size() < 4 || words[0] != "axis") return std::nullopt;
  const auto port = parsePort(words[1]);
  const auto identity = parseHexDigit(words[2]);
  if (!port || !identity || !words[3].starts_with(kNumberPrefix)) return std::nullopt;
  const auto number = parseHexDigit(words[3].substr(kNumberPrefix.size()));
  if (!number) return std::nullopt;
  StoredAxis axis{*port, *identity, *number, {}};
  for (size_t i = 4; i < words.size(); ++i) {
    const auto cell = parseMemoryWord(words[i]);
    if (!cell) return std::nullopt;
    axis.memory[cell->first] = cell->second;
  }
  return axis;
}

}  // namespace

std::string formatState(const std::vector<StoredAxis>& axes) {
  std::string text =
      "# Stored values of the simulated axes; delete this file to start from the config again.\n";
  for (const StoredAxis& axis : axes) {
    text += "axis " + portName(axis.port) + " " + hexDigitText(axis.identity) + " " +
            std::string(kNumberPrefix) + hexDigitText(axis.number);
    for (const auto& [address, value] : axis.memory) {
      text += " " + std::to_string(address) + "=" + std::to_string(value);
    }
    text += "\n";
  }
  return text;
}

StateResult parseState(std::string_view text) {
  StateResult result;
  int lineNumber = 0;
  for (const std::string_view line : splitLines(text)) {
    ++lineNumber;
    const auto words = splitWords(line);
    if (words.empty() || words.front().front() == '#') continue;
    if (auto axis = parseStoredAxis(words)) {
      result.axes.push_back(std::move(*axis));
    } else {
      result.notes.push_back(std::string(kStateFileName) + " line " + std::to_string(lineNumber) +
                             " ignored: " + std::string(line));
    }
  }
  return result;
}

}  // namespace zvntsim
