// How axis numbers and response delays are written and read, in the window and on the command
// line; the baud rates are in baud_table.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

// " 20" for 20, "-5" for -5: the sign position is always there.
std::wstring ResponseDelayText(int32_t value);
// A whole number in the signed 32-bit range; surrounding blanks are ignored.
std::optional<int32_t> ParseResponseDelay(std::wstring_view text);

// Japanese and Chinese input methods type digits, letters, signs and the space in full width
// ("２０", "Ａ", U+3000); each of them becomes its ASCII form, every other character stays.
std::wstring AsciiForm(std::wstring_view text);

// One axis number, 0 to F, in either case; leading zeros and surrounding blanks allowed.
std::optional<int32_t> ParseAxisNumber(std::wstring_view text);
std::optional<int32_t> HexDigitValue(wchar_t c);
std::wstring AxisNumberText(int32_t axis);

}  // namespace quorvel
