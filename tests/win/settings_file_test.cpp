/*
 * Checks CIniFileAcc against real files in a temporary folder: Item reads a value, SetItem writes
 * one, and RdStatus and WrStatus tell how the latest read or write went. A failed read shows as
 * the text ERROR together with a false RdStatus.
 */
#include <gtest/gtest.h>

#include "platform/win32_text.h"
#include "settings/ini_file_acc.h"
#include "test_support.h"

namespace quorvel {
namespace {

class SettingsFileTest : public ::testing::Test {
 protected:
  // Points the object away from its default file beside the executable.
  SettingsFileTest() { settings_.SetININame(folder_.File(L"quorvel.ini")); }

  test::TempFolder folder_;
  CIniFileAcc settings_;
};

TEST_F(SettingsFileTest, StartsBesideTheExecutableWithBothStatusesTrue) {
  // A new object, because the fixture's has already been given another path.
  const CIniFileAcc fresh;
  EXPECT_EQ(fresh.ININame(), ExecutableDirectory() + L"\\quorvel.ini");
  EXPECT_TRUE(fresh.RdStatus());
  EXPECT_TRUE(fresh.WrStatus());
}

TEST_F(SettingsFileTest, AbsentFileReadsERROR) {
  EXPECT_EQ(settings_.Item(L"Config", L"LANG"), L"ERROR");
  EXPECT_FALSE(settings_.RdStatus());
}

TEST_F(SettingsFileTest, ReadsTheStoredValue) {
  test::WriteBytes(settings_.ININame(), "[Config]\r\nLANG=JP\r\n");
  EXPECT_EQ(settings_.Item(L"Config", L"LANG"), L"JP");
  EXPECT_TRUE(settings_.RdStatus());
  EXPECT_EQ(settings_.Item(L"Config", L"OTHER"), L"ERROR");
  EXPECT_FALSE(settings_.RdStatus());
}

// ERROR is the marker for a missing value, so a stored one cannot be told apart from it.
TEST_F(SettingsFileTest, AStoredERRORReadsAsMissing) {
  test::WriteBytes(settings_.ININame(), "[Config]\nLANG=ERROR\n");
  EXPECT_EQ(settings_.Item(L"Config", L"LANG"), L"ERROR");
  EXPECT_FALSE(settings_.RdStatus());
}

// Of 300 characters the first 254 come back.
TEST_F(SettingsFileTest, LongValuesAreCutTo254Characters) {
  const std::string value(300, 'x');
  test::WriteBytes(settings_.ININame(), "[Config]\nLANG=" + value + "\n");
  EXPECT_EQ(settings_.Item(L"Config", L"LANG"), std::wstring(254, L'x'));
}

TEST_F(SettingsFileTest, WriteThenReadBack) {
  settings_.SetItem(L"Config", L"LANG", L"SC");
  EXPECT_TRUE(settings_.WrStatus());
  EXPECT_EQ(settings_.Item(L"Config", L"LANG"), L"SC");
  EXPECT_TRUE(settings_.RdStatus());
  // Looks at the raw bytes, independently of the class's own reading.
  EXPECT_NE(test::ReadBytes(settings_.ININame()).find("LANG=SC"), std::string::npos);
}

TEST_F(SettingsFileTest, WriteIntoAMissingFolderFails) {
  settings_.SetININame(folder_.File(L"no such folder\\quorvel.ini"));
  settings_.SetItem(L"Config", L"LANG", L"JP");
  EXPECT_FALSE(settings_.WrStatus());
}

}  // namespace
}  // namespace quorvel
