// The axis-number text rules: the current axis read from ComboCAxis, the new number taken from
// the last character of ComboNAxis. Input: UTF-16 units, the text as typed.
#include "fuzz_support.h"
#include "axis/axis_text.h"

namespace quorvel {
namespace {

bool IsAsciiHexDigit(wchar_t c) {
  return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F');
}

// One number from 0 to F: blanks and tabs around it, any run of leading zeros, one digit.
bool IsAxisNumberText(std::wstring_view text) {
  const size_t first = text.find_first_not_of(L" \t");
  if (first == std::wstring_view::npos) {
    return false;
  }
  text = text.substr(first, text.find_last_not_of(L" \t") - first + 1);
  for (wchar_t c : text) {
    if (!IsAsciiHexDigit(c)) {
      return false;
    }
  }
  const size_t significant = text.find_first_not_of(L'0');
  return significant == std::wstring_view::npos || significant + 1 == text.size();
}

}  // namespace
}  // namespace quorvel

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quorvel;
  const std::wstring text = fuzz::Utf16Units(data, size);

  const std::optional<int32_t> axis = ParseAxisNumber(text);
  QUORVEL_FUZZ_CHECK(axis.has_value() == IsAxisNumberText(text));
  if (axis) {
    QUORVEL_FUZZ_CHECK(*axis >= 0 && *axis <= 15);
    const std::wstring shown = AxisNumberText(*axis);
    QUORVEL_FUZZ_CHECK(shown.size() == 1 && ParseAxisNumber(shown) == axis);
  }

  if (!text.empty()) {
    const std::optional<int32_t> digit = HexDigitValue(text.back());
    QUORVEL_FUZZ_CHECK(digit.has_value() == IsAsciiHexDigit(text.back()));
    if (digit) {
      QUORVEL_FUZZ_CHECK(*digit >= 0 && *digit <= 15);
      QUORVEL_FUZZ_CHECK(ParseAxisNumber(std::wstring(1, text.back())) == digit);
    }
  }
  return 0;
}
