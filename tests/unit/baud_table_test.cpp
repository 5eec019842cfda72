#include "axis/baud_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "unit/source_dir.h"

namespace quorvel {
namespace {

// The table with one more rate after its last row, as adding a rate would make it.
constexpr BaudRow kAddedRow{230400, 21, L"230400 bps"};
constexpr auto kWithOneMoreRate = [] {
  std::array<BaudRow, kBaudTable.size() + 1> table{};
  std::copy(kBaudTable.begin(), kBaudTable.end(), table.begin());
  table.back() = kAddedRow;
  return table;
}();

TEST(BaudTable, AddingARateIsAddingARow) {
  const BaudTable table = kWithOneMoreRate;
  const int16_t added = static_cast<int16_t>(kBaudTable.size());

  EXPECT_EQ(BaudListEntries(table),
            (std::vector<std::wstring>{L"9600 bps", L"19200 bps", L"38400 bps", L"76800 bps",
                                       L"14400 bps", L"28800 bps", L"57600 bps", L"115200 bps",
                                       L"230400 bps"}));
  EXPECT_EQ(BaudRatesText(table), "9600 19200 38400 76800 14400 28800 57600 115200 230400");

  for (size_t i = 0; i < table.size(); ++i) {
    const BaudRow& row = table[i];
    const auto index = static_cast<int16_t>(i);
    EXPECT_EQ(BaudRowAt(index, table), &row) << row.entry;
    EXPECT_EQ(BaudRowForRate(std::to_wstring(row.rate) + L"bps", table), &row) << row.entry;
    EXPECT_EQ(BaudRowForExactCode(row.code, table), &row) << row.entry;
    EXPECT_EQ(BaudRowForCode(row.code + 0x100, table), &row) << row.entry;
    EXPECT_EQ(BaudIndexForCode(row.code, table), index) << row.entry;
    EXPECT_EQ(BaudCodeToIndex(BaudCodeText(row.code), table), index) << row.entry;
  }
  EXPECT_EQ(BaudText(21, table), "230400 bps (code 21)");
  EXPECT_EQ(BaudText(21), "code 21 (not a rate of the table)");
  // The new last row is where a code outside the table shows; the old last one is a row like
  // any other.
  EXPECT_EQ(BaudIndexForCode(3, table), added);
  EXPECT_EQ(BaudCodeToIndex(L"FF", table), added);
  EXPECT_EQ(BaudCodeToIndex(L"14", table), added - 1);
  // The program's own table is as it was.
  EXPECT_EQ(BaudRowForRate(L"230400"), nullptr);
  EXPECT_EQ(BaudIndexForCode(21), static_cast<int16_t>(kBaudTable.size() - 1));
}

// A held code selects its row's entry by its last two hex digits, and any other code the last.
TEST(BaudTable, AHeldCodeSelectsTheEntryOfItsLastTwoHexDigits) {
  const std::pair<int32_t, int16_t> cases[] = {{4, 0},    {0x104, 0}, {-252, 0},  {17, 4},
                                               {0x111, 4}, {20, 7},   {0, 7},     {3, 7},
                                               {255, 7},   {-1, 7},   {0x7A13, 6}};
  for (const auto& [code, index] : cases) {
    EXPECT_EQ(BaudIndexForCode(code), index) << code;
    EXPECT_EQ(BaudIndexForCode(code), BaudCodeToIndex(BaudCodeText(code))) << code;
  }
}

nlohmann::json Schema(const char* name) {
  std::ifstream file(test::SourcePath("docs/schema/") + name);
  EXPECT_TRUE(file.is_open()) << name;
  return nlohmann::json::parse(file, nullptr, false);
}

// The schemas of the settings file and of quorvelc's output list the codes and rates of the
// table, in its order, and pair each code with its rate.
TEST(BaudTable, TheSchemasHoldTheTablesCodesAndRates) {
  // The emulated 32-bit PC gets the test programs without the sources; the other builds check.
  if (!std::ifstream(test::SourcePath("docs/schema/quorvelc-output.schema.json")).is_open()) {
    GTEST_SKIP() << "the schemas are not on this machine (" << test::SourcePath("") << ")";
  }
  std::vector<int32_t> codes;
  std::vector<int32_t> rates;
  for (const BaudRow& row : kBaudTable) {
    codes.push_back(row.code);
    rates.push_back(row.rate);
  }
  const nlohmann::json settings = Schema("quorvel-axis-settings.schema.json");
  ASSERT_FALSE(settings.is_discarded());
  EXPECT_EQ(settings.at("$defs").at("entry").at("properties").at("baudCode").at("enum"), codes);

  std::vector<std::pair<int32_t, int32_t>> pairs;
  std::vector<std::pair<int32_t, int32_t>> tablePairs;
  for (const nlohmann::json& rule : settings.at("$defs").at("rateOfCode").at("allOf")) {
    pairs.emplace_back(rule.at("if").at("properties").at("baudCode").at("const").get<int32_t>(),
                       rule.at("then").at("properties").at("baudRate").at("const").get<int32_t>());
  }
  for (const BaudRow& row : kBaudTable) {
    tablePairs.emplace_back(row.code, row.rate);
  }
  EXPECT_EQ(pairs, tablePairs);

  const nlohmann::json output = Schema("quorvelc-output.schema.json");
  ASSERT_FALSE(output.is_discarded());
  EXPECT_EQ(output.at("$defs").at("baudRate").at("enum"), rates);
}

}  // namespace
}  // namespace quorvel
