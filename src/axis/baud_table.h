// The baud rates an axis takes: one row each, from which every list, lookup and help text is
// made. Adding a rate is adding a row: each function below takes the table it reads, this one
// unless told otherwise.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

struct BaudRow {
  int32_t rate;          // bits per second
  int32_t code;          // what the axis holds at its baud-rate address
  const wchar_t* entry;  // the window's list entry
};

using BaudTable = std::span<const BaudRow>;

// In the order of the window's list; the last row is where a code outside the table is shown.
inline constexpr auto kBaudTable = std::to_array<BaudRow>({
    {9600, 4, L"9600 bps"},
    {19200, 5, L"19200 bps"},
    {38400, 6, L"38400 bps"},
    {76800, 7, L"76800 bps"},
    {14400, 17, L"14400 bps"},
    {28800, 18, L"28800 bps"},
    {57600, 19, L"57600 bps"},
    {115200, 20, L"115200 bps"},
});

// "04", "11", "FF": the last two upper-case hex digits of the code, as the window shows it.
std::wstring BaudCodeText(int32_t code);
// "13", "113", "FFFFFFFF": the whole code in upper-case hex, at least two digits, as a notice
// names a value the axis holds.
std::wstring BaudCodeFullText(int32_t code);
// The window's list entries, in the table's order.
std::vector<std::wstring> BaudListEntries(BaudTable table = kBaudTable);
// The row of a code the axis holds, recognised by its last two hex digits as the window shows
// it; none for a code outside the table. The one place where a held code is matched so.
const BaudRow* BaudRowForCode(int32_t code, BaudTable table = kBaudTable);
// The list entry the window selects for a code the axis holds: its row's, or the last one.
int16_t BaudIndexForCode(int32_t code, BaudTable table = kBaudTable);
// The list entry to select for a code shown as `codeText`.
int16_t BaudCodeToIndex(std::wstring_view codeText, BaudTable table = kBaudTable);
// The row of a list index; none for an index outside the list.
const BaudRow* BaudRowAt(int index, BaudTable table = kBaudTable);
// The row of an exact code; none for any other value.
const BaudRow* BaudRowForExactCode(int32_t code, BaudTable table = kBaudTable);
// "57600" or "57600bps" (any case): the row of that rate.
const BaudRow* BaudRowForRate(std::wstring_view text, BaudTable table = kBaudTable);
// "9600 19200 … 115200", for help texts and messages.
std::string BaudRatesText(BaudTable table = kBaudTable);
// A held code as quorvelc says it: "57600 bps (code 19)", or "code 275 (not a rate of the
// table)" for a value no row has.
std::string BaudText(int32_t code, BaudTable table = kBaudTable);

}  // namespace quorvel
