// How axis numbers, baud-rate codes and response delays are written and read in the window.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

struct BaudRow {
  const wchar_t* entry;
  int32_t code;
};

inline constexpr std::array<BaudRow, 8> kBaudTable = {{
    {L"9600 bps", 4},
    {L"19200 bps", 5},
    {L"38400 bps", 6},
    {L"76800 bps", 7},
    {L"14400 bps", 17},
    {L"28800 bps", 18},
    {L"57600 bps", 19},
    {L"115200 bps", 20},
}};

// "04", "11", "FF": the last two upper-case hex digits of the code.
std::wstring BaudCodeText(int32_t code);
int16_t BaudCodeToIndex(std::wstring_view codeText);
std::optional<int32_t> BaudCodeForEntry(std::wstring_view entryText);
// The entry of a code the axis holds, recognised by its last two hex digits as the window shows
// it; none for a code outside the table.
std::optional<std::wstring_view> BaudEntryForCode(int32_t code);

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
