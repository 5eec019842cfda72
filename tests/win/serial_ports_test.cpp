// How the system's serial-port list is read: port names from the device map, device names
// without the port they already name.
#include <gtest/gtest.h>

#include <string>

#include "common/case_name.h"
#include "platform/serial_ports_win32.h"

namespace quorvel {
namespace {

using test::PrintTo;

struct NumberCase {
  const char* name;
  std::wstring text;
  int number;  // 0: no port
};

class ComPortNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ComPortNumberTest, TakesCom1ToCom255WithoutLeadingZeros) {
  EXPECT_EQ(ComPortNumber(GetParam().text), GetParam().number);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ComPortNumberTest,
    ::testing::Values(NumberCase{"One", L"COM1", 1}, NumberCase{"LowerCase", L"com9", 9},
                      NumberCase{"UsbAdapter", L"COM12", 12}, NumberCase{"Hundred", L"COM100", 100},
                      NumberCase{"Highest", L"Com255", 255},
                      NumberCase{"AboveHighest", L"COM256", 0},
                      NumberCase{"FourDigits", L"COM1000", 0}, NumberCase{"Zero", L"COM0", 0},
                      NumberCase{"LeadingZero", L"COM012", 0}, NumberCase{"NoNumber", L"COM", 0},
                      NumberCase{"NotDecimal", L"COM1A", 0}, NumberCase{"Printer", L"LPT1", 0},
                      NumberCase{"Empty", L"", 0}),
    test::CaseName());

struct SuffixCase {
  const char* name;
  std::wstring friendlyName;
  int number;
  std::wstring shown;
};

class WithoutPortSuffixTest : public ::testing::TestWithParam<SuffixCase> {};

TEST_P(WithoutPortSuffixTest, DropsOnlyTheSuffixNamingThisPort) {
  EXPECT_EQ(WithoutPortSuffix(GetParam().friendlyName, GetParam().number), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WithoutPortSuffixTest,
    ::testing::Values(SuffixCase{"Latin", L"USB Serial Port (COM3)", 3, L"USB Serial Port"},
                      SuffixCase{"JapaneseOnCom200", L"USB シリアル ポート (COM200)", 200,
                                 L"USB シリアル ポート"},
                      SuffixCase{"AnotherPort", L"USB 串行端口 (COM12)", 2,
                                 L"USB 串行端口 (COM12)"},
                      SuffixCase{"NoSuffix", L"USB 串行端口", 5, L"USB 串行端口"},
                      SuffixCase{"OnlyTheSuffix", L" (COM7)", 7, L" (COM7)"}),
    test::CaseName());

}  // namespace
}  // namespace quorvel
