// The response-delay text rules: TextRtim as a whole signed 32-bit number, and the text the
// read-back shows. Input: UTF-16 units, the text as typed; its first four bytes are also taken
// as a value read back from the axis.
#include <cstring>

#include "fuzz_support.h"
#include "axis/axis_text.h"

namespace quorvel {
namespace {

// Blanks and tabs around an optional sign and decimal digits whose value fits 32 bits.
std::optional<int32_t> ExpectedDelay(std::wstring_view text) {
  const size_t first = text.find_first_not_of(L" \t");
  if (first == std::wstring_view::npos) {
    return std::nullopt;
  }
  text = text.substr(first, text.find_last_not_of(L" \t") - first + 1);
  const bool negative = text.front() == L'-';
  if (text.front() == L'-' || text.front() == L'+') {
    text.remove_prefix(1);
  }
  if (text.empty() || text.find_first_not_of(L"0123456789") != std::wstring_view::npos) {
    return std::nullopt;
  }
  text.remove_prefix(std::min(text.find_first_not_of(L'0'), text.size()));
  if (text.size() > 10) {
    return std::nullopt;
  }
  int64_t magnitude = 0;
  for (wchar_t c : text) {
    magnitude = magnitude * 10 + (c - L'0');
  }
  const int64_t value = negative ? -magnitude : magnitude;
  if (value < INT32_MIN || value > INT32_MAX) {
    return std::nullopt;
  }
  return static_cast<int32_t>(value);
}

}  // namespace
}  // namespace quorvel

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quorvel;
  const std::wstring text = fuzz::Utf16Units(data, size);

  const std::optional<int32_t> delay = ParseResponseDelay(text);
  QUORVEL_FUZZ_CHECK(delay == ExpectedDelay(text));
  if (delay) {
    QUORVEL_FUZZ_CHECK(ParseResponseDelay(ResponseDelayText(*delay)) == delay);
  }

  if (size >= 4) {
    int32_t readBack = 0;
    std::memcpy(&readBack, data, sizeof(readBack));
    const std::wstring shown = ResponseDelayText(readBack);
    QUORVEL_FUZZ_CHECK(shown.front() == (readBack < 0 ? L'-' : L' '));
    QUORVEL_FUZZ_CHECK(ParseResponseDelay(shown) == readBack);
  }
  return 0;
}
