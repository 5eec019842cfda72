#include "text_scan.h"

#include <charconv>
#include <limits>

namespace zvntsim {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::optional<int64_t> parseMagnitude(std::string_view digits, int base) {
  if (digits.empty()) return std::nullopt;
  uint32_t value = 0;
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
  return static_cast<int64_t>(value);
}

}  // namespace

std::vector<std::string_view> splitWords(std::string_view line) {
  std::vector<std::string_view> words;
  size_t pos = 0;
  while (pos < line.size()) {
    while (pos < line.size() && isBlank(line[pos])) ++pos;
    const size_t start = pos;
    while (pos < line.size() && !isBlank(line[pos])) ++pos;
    if (pos > start) words.push_back(line.substr(start, pos - start));
  }
  return words;
}

std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (size_t pos = 0; pos <= text.size(); ++pos) {
    if (pos == text.size() || text[pos] == '\n' || text[pos] == '\r') {
      if (pos < text.size() || pos > start) lines.push_back(text.substr(start, pos - start));
      if (pos + 1 < text.size() && text[pos] == '\r' && text[pos + 1] == '\n') ++pos;
      start = pos + 1;
    }
  }
  return lines;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::optional<int> parseHexDigit(std::string_view word) {
  if (word.size() != 1) return std::nullopt;
  const char c = lower(word[0]);
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return std::nullopt;
}

char hexDigitText(int value) { return "0123456789ABCDEF"[value & 0xF]; }

std::optional<int32_t> parseInt32(std::string_view word) {
  const bool negative = !word.empty() && word.front() == '-';
  if (negative) word.remove_prefix(1);
  const bool hex = word.size() > 2 && word[0] == '0' && lower(word[1]) == 'x';
  if (hex) word.remove_prefix(2);
  const auto magnitude = parseMagnitude(word, hex ? 16 : 10);
  if (!magnitude) return std::nullopt;
  const int64_t value = negative ? -*magnitude : *magnitude;
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<int32_t>(value);
}

std::optional<std::pair<int32_t, int32_t>> parseMemoryWord(std::string_view word) {
  const size_t equals = word.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  const auto address = parseInt32(word.substr(0, equals));
  const auto value = parseInt32(word.substr(equals + 1));
  if (!address || !value) return std::nullopt;
  return std::pair{*address, *value};
}

std::optional<int> parsePort(std::string_view word) {
  if (word.size() < 4 || word.size() > 6 || !equalsIgnoringCase(word.substr(0, 3), "com")) {
    return std::nullopt;
  }
  const std::string_view digits = word.substr(3);
  if (digits.front() == '0') return std::nullopt;
  int number = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + (c - '0');
  }
  if (number > kPortCount) return std::nullopt;
  return number - 1;
}

std::string portName(int index) { return "COM" + std::to_string(index + 1); }

}  // namespace zvntsim
