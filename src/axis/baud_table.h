// The baud rates an axis takes: one row each, from which every list, lookup and help text is
// made. Adding a rate is adding a row.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

struct BaudRow {
  int32_t rate;         // bits per second
  int32_t code;         // what the axis holds at its baud-rate address
  const wchar_t* entry;  // the window's list entry
};

// In the order of the window's list; the last row is where a code outside the table is shown.
inline constexpr std::array<BaudRow, 8> kBaudTable = {{
    {9600, 4, L"9600 bps"},
    {19200, 5, L"19200 bps"},
    {38400, 6, L"38400 bps"},
    {76800, 7, L"76800 bps"},
    {14400, 17, L"14400 bps"},
    {28800, 18, L"28800 bps"},
    {57600, 19, L"57600 bps"},
    {115200, 20, L"115200 bps"},
}};

// "04", "11", "FF": the last two upper-case hex digits of the code, as the window shows it.
std::wstring BaudCodeText(int32_t code);
// "13", "113", "FFFFFFFF": the whole code in upper-case hex, at least two digits, as a notice
// names a value the axis holds.
std::wstring BaudCodeFullText(int32_t code);
// The list entry to select for a code shown as `codeText`.
int16_t BaudCodeToIndex(std::wstring_view codeText);
// The row of a list index; none for an index outside the list.
const BaudRow* BaudRowAt(int index);
// The row of a code the axis holds, recognised by its last two hex digits as the window shows
// it; none for a code outside the table.
const BaudRow* BaudRowForCode(int32_t code);
// The row of an exact code; none for any other value.
const BaudRow* BaudRowForExactCode(int32_t code);
// "57600" or "57600bps" (any case): the row of that rate.
const BaudRow* BaudRowForRate(std::wstring_view text);
// "9600 19200 … 115200", for help texts and messages.
std::string BaudRatesText();

}  // namespace quorvel
