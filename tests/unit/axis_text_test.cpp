/*
 * Pins the text forms of an axis's settings: baud codes and rates against the rows of kBaudTable,
 * response delays, axis numbers, and full-width characters turned into ASCII. Inputs and expected
 * results stand in small tables that a loop walks, and the input is usually streamed into the
 * assertion so that a failure names its case. Row lookups are compared by address, so they must
 * return the table's own element and not a copy. Text without a value gives nullopt from the
 * parsers and nullptr from the row lookups, while BaudCodeToIndex answers with the last entry
 * instead.
 */
#include "axis/axis_text.h"
#include "axis/baud_table.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quorvel {
namespace {

// The low byte alone is shown: 260 is 0x104 and gives 04, and -1 has all its bits set and gives
// FF. The leading zero matters for reading back, because BaudCodeToIndex takes "04" but not "4".
TEST(BaudCodeText, LastTwoUpperCaseHexDigits) {
  const std::pair<int32_t, const wchar_t*> cases[] = {{4, L"04"},     {17, L"11"},  {0, L"00"},
                                                      {255, L"FF"},   {260, L"04"}, {-1, L"FF"},
                                                      {0x7A3C, L"3C"}};
  for (const auto& [code, text] : cases) {
    EXPECT_EQ(BaudCodeText(code), text) << code;
  }
}

// Every lookup comes from the same row: the list index, the code read back, the rate typed.
TEST(BaudTable, EveryRowIsFoundByItsIndexItsCodeAndItsRate) {
  for (size_t i = 0; i < kBaudTable.size(); ++i) {
    const BaudRow& row = kBaudTable[i];
    EXPECT_EQ(BaudRowAt(static_cast<int>(i)), &row) << row.entry;
    // Reading back the code written for an entry shows that same entry again.
    EXPECT_EQ(BaudCodeToIndex(BaudCodeText(row.code)), static_cast<int16_t>(i)) << row.entry;
    EXPECT_EQ(BaudRowForCode(row.code), &row) << row.entry;
    EXPECT_EQ(BaudRowForExactCode(row.code), &row) << row.entry;
    EXPECT_EQ(BaudRowForRate(std::to_wstring(row.rate)), &row) << row.entry;
    // The unit may follow the digits directly and in mixed case. With a blank between them, as in
    // the list entry itself, the text has no row; a later test holds that.
    EXPECT_EQ(BaudRowForRate(std::to_wstring(row.rate) + L"BpS"), &row) << row.entry;
    EXPECT_EQ(std::wstring(row.entry), std::to_wstring(row.rate) + L" bps");
  }
}

TEST(BaudTable, UnknownCodesShowTheLastEntryButHaveNoRow) {
  // "14" is hex for 20, the last row's own code, so it reaches 7 as a true match. The others reach
  // 7 because nothing matches, "4" and "0x04" for not being two plain digits. Index 7 alone
  // therefore does not tell a known code from an unknown one.
  for (const wchar_t* text : {L"14", L"00", L"FF", L"4", L"", L"0x04"}) {
    EXPECT_EQ(BaudCodeToIndex(text), 7) << text;
  }
  // A code is recognised by its last two hex digits, as the window shows it; only an exact
  // code has an exact row.
  EXPECT_EQ(BaudRowForCode(0x111), &kBaudTable[4]);
  // 0x111 ends in 11, which is 17, the code of row 4. The exact lookup compares the whole number,
  // 273, and finds nothing.
  EXPECT_EQ(BaudRowForExactCode(0x111), nullptr);
  EXPECT_EQ(BaudRowForCode(3), nullptr);
}

TEST(BaudTable, OnlyTheListsIndexesAndTheTablesRatesHaveARow) {
  // Valid indexes run from 0 to 7, so -1 and 8 are the nearest values outside on either side.
  for (int index : {-1, 8, 100}) {
    EXPECT_EQ(BaudRowAt(index), nullptr) << index;
  }
  // "96OO" is spelled with two letters O, and 99999999999 is more than 32 bits hold.
  for (const wchar_t* text : {L"4800", L"9600 bps", L"", L"bps", L"96OO", L"99999999999", L"-9600"}) {
    EXPECT_EQ(BaudRowForRate(text), nullptr) << text;
  }
  // The rates come in table order, which is not ascending: 14400 follows 76800.
  EXPECT_EQ(BaudRatesText(), "9600 19200 38400 76800 14400 28800 57600 115200");
}

// The blank takes the place of the minus, so numbers of equal length line up. INT32_MIN is listed
// because its magnitude does not fit in an int32_t, so negating it before printing would overflow.
TEST(ResponseDelayText, BlankOrMinusBeforeTheDigits) {
  const std::pair<int32_t, const wchar_t*> cases[] = {{20, L" 20"},
                                                      {-5, L"-5"},
                                                      {0, L" 0"},
                                                      {INT32_MAX, L" 2147483647"},
                                                      {INT32_MIN, L"-2147483648"}};
  for (const auto& [value, text] : cases) {
    EXPECT_EQ(ResponseDelayText(value), text) << value;
  }
}

struct DelayCase {
  const wchar_t* text;
  std::optional<int32_t> value;
};

TEST(ParseResponseDelay, WholeSigned32BitNumbersOnly) {
  // Blanks and tabs are allowed around the number but not inside it or after the sign. The limit
  // is on the value and not on the length, hence the long runs of zeros. 184467440737095516160 is
  // ten times 2^64 and would come out as 0 if a 64-bit sum were left to wrap.
  const DelayCase cases[] = {
      {L"20", 20},
      {L" 20", 20},
      {L"\t255 ", 255},
      {L"-5", -5},
      {L"+7", 7},
      {L"0", 0},
      {L"2147483647", INT32_MAX},
      {L"-2147483648", INT32_MIN},
      {L"000000000020", 20},
      {L"-0000000002147483648", INT32_MIN},
      {L"", std::nullopt},
      {L"   ", std::nullopt},
      {L"-", std::nullopt},
      {L"abc", std::nullopt},
      {L"1.5", std::nullopt},
      {L"1e3", std::nullopt},
      {L"2 0", std::nullopt},
      {L"- 5", std::nullopt},
      {L"--5", std::nullopt},
      {L"99999999999", std::nullopt},
      {L"2147483648", std::nullopt},
      {L"-2147483649", std::nullopt},
      {L"184467440737095516160", std::nullopt},
  };
  for (const DelayCase& c : cases) {
    EXPECT_EQ(ParseResponseDelay(c.text), c.value) << ::testing::PrintToString(c.text);
  }
}

// U+FF01 to U+FF5E lie exactly 0xFEE0 above '!' to '~': 0xFF12 less 0xFEE0 is 0x32, the digit 2.
// U+FF00 and U+FF5F sit just outside that range and must come back unchanged.
TEST(AsciiForm, FullWidthFormsAndTheIdeographicSpaceBecomeAscii) {
  const std::pair<const wchar_t*, const wchar_t*> cases[] = {
      {L"\xFF12\xFF10", L"20"},         // digits
      {L"\xFF21\xFF46", L"Af"},         // letters in both cases
      {L"\xFF0D\xFF15", L"-5"},         // sign
      {L"\xFF01\xFF5E", L"!~"},         // the ends of the full-width range
      {L"\x3000\xFF15\x3000", L" 5 "},  // ideographic space
      {L"12 ab", L"12 ab"},             // ASCII stays
      {L"\xFF00\xFF5F\x30FC\x3001", L"\xFF00\xFF5F\x30FC\x3001"},  // no ASCII form: stays
      {L"", L""},
  };
  for (const auto& [typed, ascii] : cases) {
    EXPECT_EQ(AsciiForm(typed), ascii) << ::testing::PrintToString(std::wstring(typed));
  }
}

struct AxisCase {
  const wchar_t* text;
  std::optional<int32_t> axis;
};

TEST(ParseAxisNumber, OneHexNumberUpToF) {
  // The value is bounded, not the number of digits: "0F" is 15 and passes, while "10" is 16 and
  // does not.
  const AxisCase cases[] = {
      {L"0", 0},
      {L"9", 9},
      {L"A", 10},
      {L"f", 15},
      {L"0F", 15},
      {L" 5 ", 5},
      {L"", std::nullopt},
      {L" ", std::nullopt},
      {L"10", std::nullopt},
      {L"G", std::nullopt},
      {L"-1", std::nullopt},
      {L"0x5", std::nullopt},
      {L"5 5", std::nullopt},
  };
  for (const AxisCase& c : cases) {
    EXPECT_EQ(ParseAxisNumber(c.text), c.axis) << ::testing::PrintToString(c.text);
  }
}

TEST(AxisNumberText, UpperCaseDigitThatReadsBack) {
  const std::wstring digits = L"0123456789ABCDEF";
  for (int32_t axis = 0; axis < 16; ++axis) {
    const std::wstring text = AxisNumberText(axis);
    EXPECT_EQ(text, std::wstring(1, digits[static_cast<size_t>(axis)]));
    EXPECT_EQ(ParseAxisNumber(text), axis);
  }
}

TEST(HexDigitValue, BothCasesAndNothingElse) {
  EXPECT_EQ(HexDigitValue(L'a'), 10);
  EXPECT_EQ(HexDigitValue(L'F'), 15);
  EXPECT_EQ(HexDigitValue(L'7'), 7);
  // These are the direct neighbours of the three digit ranges, such as '/' before '0' and ':'
  // after '9', where a bound off by one would show. The full-width zero is refused too, so such
  // text has to go through AsciiForm first.
  for (wchar_t c : {L'g', L'G', L' ', L'/', L':', L'@', L'`', L'\xFF10'}) {
    EXPECT_EQ(HexDigitValue(c), std::nullopt) << static_cast<int>(c);
  }
}

}  // namespace
}  // namespace quorvel
