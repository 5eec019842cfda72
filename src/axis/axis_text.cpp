#include "axis/axis_text.h"

namespace quorvel {

namespace {

constexpr wchar_t kHexDigits[] = L"0123456789ABCDEF";

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

std::wstring_view TrimBlanks(std::wstring_view text) {
  while (!text.empty() && IsBlank(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && IsBlank(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

}  // namespace

std::wstring ResponseDelayText(int32_t value) {
  const int64_t wide = value;
  return (wide < 0 ? L"-" : L" ") + std::to_wstring(wide < 0 ? -wide : wide);
}

std::optional<int32_t> ParseResponseDelay(std::wstring_view text) {
  text = TrimBlanks(text);
  bool negative = false;
  if (!text.empty() && (text.front() == L'-' || text.front() == L'+')) {
    negative = text.front() == L'-';
    text.remove_prefix(1);
  }
  if (text.empty()) {
    return std::nullopt;
  }
  // Leading zeros do not count against the range: the check is on the value, digit by digit.
  constexpr int64_t kMagnitudeLimit = int64_t{INT32_MAX} + 1;
  int64_t magnitude = 0;
  for (wchar_t c : text) {
    if (c < L'0' || c > L'9') {
      return std::nullopt;
    }
    magnitude = magnitude * 10 + (c - L'0');
    if (magnitude > kMagnitudeLimit) {
      return std::nullopt;
    }
  }
  const int64_t value = negative ? -magnitude : magnitude;
  if (value < INT32_MIN || value > INT32_MAX) {
    return std::nullopt;
  }
  return static_cast<int32_t>(value);
}

std::wstring AsciiForm(std::wstring_view text) {
  constexpr wchar_t kFullWidthFirst = 0xFF01;  // the full-width forms of '!' to '~'
  constexpr wchar_t kFullWidthLast = 0xFF5E;
  constexpr wchar_t kFullWidthOffset = 0xFF01 - L'!';
  constexpr wchar_t kIdeographicSpace = 0x3000;
  std::wstring ascii(text);
  for (wchar_t& c : ascii) {
    if (c >= kFullWidthFirst && c <= kFullWidthLast) {
      c = static_cast<wchar_t>(c - kFullWidthOffset);
    } else if (c == kIdeographicSpace) {
      c = L' ';
    }
  }
  return ascii;
}

std::optional<int32_t> HexDigitValue(wchar_t c) {
  if (c >= L'0' && c <= L'9') {
    return c - L'0';
  }
  if (c >= L'A' && c <= L'F') {
    return c - L'A' + 10;
  }
  if (c >= L'a' && c <= L'f') {
    return c - L'a' + 10;
  }
  return std::nullopt;
}

std::optional<int32_t> ParseAxisNumber(std::wstring_view text) {
  text = TrimBlanks(text);
  if (text.empty()) {
    return std::nullopt;
  }
  int32_t value = 0;
  for (wchar_t c : text) {
    const auto digit = HexDigitValue(c);
    if (!digit) {
      return std::nullopt;
    }
    value = value * 16 + *digit;
    if (value > 15) {
      return std::nullopt;
    }
  }
  return value;
}

std::wstring AxisNumberText(int32_t axis) {
  return std::wstring(1, kHexDigits[static_cast<uint32_t>(axis) & 0xF]);
}

}  // namespace quorvel
