#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "case_name.h"
#include "sim_config.h"
#include "text_scan.h"

namespace zvntsim {
namespace {

std::vector<int> axisNumbers(const PortConfig& port) {
  std::vector<int> numbers;
  for (const AxisConfig& axis : port.axes) numbers.push_back(axis.number);
  return numbers;
}

TEST(DefaultConfig, DescribesTheBusATesterExpectsWithoutAFile) {
  const SimConfig config = defaultConfig();
  EXPECT_EQ(config.setup.unit, SetupTime::Unit::Milliseconds);
  EXPECT_EQ(config.setup.amount, 1500);
  EXPECT_TRUE(config.logFile.empty());
  EXPECT_TRUE(config.faults.empty());
  ASSERT_TRUE(config.ports[0].connects);
  ASSERT_EQ(axisNumbers(config.ports[0]), std::vector<int>{0});
  EXPECT_EQ(config.ports[0].axes[0].memory, (Memory{{9, 4}, {12, 255}}));
  EXPECT_TRUE(config.ports[1].connects);
  EXPECT_EQ(axisNumbers(config.ports[1]), (std::vector<int>{3, 10}));
  EXPECT_TRUE(config.ports[2].connects);
  EXPECT_TRUE(config.ports[2].axes.empty());
  for (size_t port = 3; port < config.ports.size(); ++port) {
    EXPECT_FALSE(config.ports[port].connects) << port;
    EXPECT_TRUE(config.ports[port].axes.empty()) << port;
  }
  EXPECT_TRUE(config.notStored.empty());
}

TEST(ParseConfig, EmptyFileKeepsTheDefault) {
  const ConfigResult result = parseConfig("");
  EXPECT_TRUE(result.notes.empty());
  EXPECT_EQ(axisNumbers(result.config.ports[1]), (std::vector<int>{3, 10}));
}

TEST(ParseConfig, ReadsEverySetting) {
  const ConfigResult result = parseConfig(
      "# a bus for the renumbering tests\r\n"
      "\r\n"
      "setup 25 passes\r\n"
      "log calls.log\r\n"
      "log-polls all\r\n"
      "axis COM5 2 9=19 12=-3 100=0x10\r\n"
      "  axis com5 b\r\n"
      "port COM1 unconnected\r\n"
      "port COM6 connected\r\n"
      "refuse _memcmd_form3@24 call 2\r\n"
      "refuse _read_svmem@12 axis C\r\n"
      "refuse _load_param@4\r\n"
      "refuse command V5");
  EXPECT_TRUE(result.notes.empty()) << result.notes.front();
  const SimConfig& config = result.config;
  EXPECT_EQ(config.setup.unit, SetupTime::Unit::Passes);
  EXPECT_EQ(config.setup.amount, 25);
  EXPECT_EQ(config.logFile, "calls.log");
  EXPECT_TRUE(config.logAllPolls);
  ASSERT_EQ(axisNumbers(config.ports[4]), (std::vector<int>{2, 11}));
  EXPECT_TRUE(config.ports[4].connects);
  EXPECT_EQ(config.ports[4].axes[0].memory, (Memory{{9, 19}, {12, -3}, {100, 16}}));
  EXPECT_EQ(config.ports[4].axes[1].memory, (Memory{{9, 4}, {12, 255}}));
  EXPECT_FALSE(config.ports[0].connects);
  EXPECT_TRUE(config.ports[5].connects);
  EXPECT_TRUE(config.ports[5].axes.empty());
  ASSERT_EQ(config.faults.size(), 4u);
  EXPECT_EQ(config.faults[0].kind, FaultRule::Kind::NthCall);
  EXPECT_EQ(config.faults[0].exportName, "_memcmd_form3@24");
  EXPECT_EQ(config.faults[0].number, 2);
  EXPECT_EQ(config.faults[1].kind, FaultRule::Kind::Axis);
  EXPECT_EQ(config.faults[1].number, 12);
  EXPECT_EQ(config.faults[2].kind, FaultRule::Kind::EveryCall);
  EXPECT_EQ(config.faults[3].kind, FaultRule::Kind::Command);
  EXPECT_EQ(config.faults[3].command, "V5");
}

TEST(ParseConfig, ReadsTheFaultsOfAMisbehavingLibrary) {
  const ConfigResult result = parseConfig(
      "result _get_zvnt_state@0 -1\n"
      "result _read_svmem@12 0x7FFFFFFF call 3\n"
      "untouched _memcmd_form1@24 axis 3\n"
      "crash _load_param@4 call 2\n"
      "delay 300 ms\n"
      "delay _get_zvnt_state@0 0 ms\n"
      "axes-entry a -32768\n"
      "axes-fill 4\n");
  EXPECT_TRUE(result.notes.empty()) << result.notes.front();
  const SimConfig& config = result.config;
  ASSERT_EQ(config.faults.size(), 4u);
  EXPECT_EQ(config.faults[0].action, FaultRule::Action::Result);
  EXPECT_EQ(config.faults[0].kind, FaultRule::Kind::EveryCall);
  EXPECT_EQ(config.faults[0].value, -1);
  EXPECT_EQ(config.faults[1].action, FaultRule::Action::Result);
  EXPECT_EQ(config.faults[1].kind, FaultRule::Kind::NthCall);
  EXPECT_EQ(config.faults[1].number, 3);
  EXPECT_EQ(config.faults[1].value, INT32_MAX);
  EXPECT_EQ(config.faults[2].action, FaultRule::Action::Untouched);
  EXPECT_EQ(config.faults[2].kind, FaultRule::Kind::Axis);
  EXPECT_EQ(config.faults[3].action, FaultRule::Action::Crash);
  EXPECT_EQ(config.faults[3].exportName, "_load_param@4");
  EXPECT_EQ(config.delayMs, 300);
  EXPECT_EQ(config.exportDelayMs.at("_get_zvnt_state@0"), 0);
  EXPECT_EQ(config.axesTable.entries[10], int16_t{-32768});
  EXPECT_FALSE(config.axesTable.entries[9].has_value());
  EXPECT_EQ(config.axesTable.filled, 4);
}

TEST(ParseConfig, ByDefaultThePortIsNotHeld) {
  const PortHolding holding = parseConfig("setup 2 passes\n").config.portHolding;
  EXPECT_FALSE(holding.open);
  EXPECT_FALSE(holding.releaseDelayMs);
  EXPECT_FALSE(holding.releaseThreadCrash);
}

TEST(ParseConfig, ReadsTheHabitsOfALibraryOnARealPc) {
  const ConfigResult result = parseConfig(
      "open-port\n"
      "release-port 300 ms\n"
      "crash _write_svmem@12\n"
      "crash _close_zvnt_brk@0 as cpp-exception\n"
      "crash _read_svmem@12 call 2 as Breakpoint\n"
      "CRASH _load_param@4 AXIS a AS stack-overflow\n"
      "crash _get_axes@4 as access-violation\n"
      "crash release-thread as breakpoint\n");
  EXPECT_TRUE(result.notes.empty()) << result.notes.front();
  const SimConfig& config = result.config;
  EXPECT_TRUE(config.portHolding.open);
  EXPECT_EQ(config.portHolding.releaseDelayMs, 300);
  EXPECT_EQ(config.portHolding.releaseThreadCrash, ExceptionKind::Breakpoint);
  ASSERT_EQ(config.faults.size(), 5u);
  const std::vector<std::pair<std::string, ExceptionKind>> expected{
      {"_write_svmem@12", ExceptionKind::AccessViolation},
      {"_close_zvnt_brk@0", ExceptionKind::CppException},
      {"_read_svmem@12", ExceptionKind::Breakpoint},
      {"_load_param@4", ExceptionKind::StackOverflow},
      {"_get_axes@4", ExceptionKind::AccessViolation}};
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(config.faults[i].action, FaultRule::Action::Crash) << i;
    EXPECT_EQ(config.faults[i].exportName, expected[i].first) << i;
    EXPECT_EQ(config.faults[i].exception, expected[i].second) << i;
  }
  EXPECT_EQ(config.faults[2].kind, FaultRule::Kind::NthCall);
  EXPECT_EQ(config.faults[2].number, 2);
  EXPECT_EQ(config.faults[3].kind, FaultRule::Kind::Axis);
  EXPECT_EQ(config.faults[3].number, 10);
}

TEST(ParseConfig, OpenPortAloneHoldsUntilTheCloseAndTheLastReleaseLineWins) {
  EXPECT_FALSE(parseConfig("open-port").config.portHolding.releaseDelayMs);
  const PortHolding holding =
      parseConfig("release-port 300 ms\nrelease-port 0 MS\ncrash release-thread\n")
          .config.portHolding;
  EXPECT_TRUE(holding.open);
  EXPECT_EQ(holding.releaseDelayMs, 0);
  EXPECT_EQ(holding.releaseThreadCrash, ExceptionKind::AccessViolation);
}

TEST(ParseConfig, ACrashOfTheReleaseThreadWithoutALateReleaseIsNoted) {
  const ConfigResult result = parseConfig("open-port\ncrash release-thread as breakpoint\n");
  ASSERT_EQ(result.notes.size(), 1u);
  EXPECT_NE(result.notes[0].find("without a release-port line"), std::string::npos)
      << result.notes[0];
}

TEST(ParseConfig, ADescribedPortReplacesItsDefaultOthersKeepTheirs) {
  const SimConfig config = parseConfig("axis COM2 7").config;
  EXPECT_EQ(axisNumbers(config.ports[1]), std::vector<int>{7});
  EXPECT_EQ(axisNumbers(config.ports[0]), std::vector<int>{0});
  EXPECT_EQ(config.setup.amount, 1500);
}

TEST(ParseConfig, ReadsPortsUpToCom255) {
  const ConfigResult result = parseConfig(
      "port COM10 connected\naxis com99 4 9=19\nport Com42 unconnected\naxis COM100 1\n"
      "port com200 connected\naxis COM255 F 12=7\n");
  EXPECT_TRUE(result.notes.empty()) << result.notes.front();
  const SimConfig& config = result.config;
  ASSERT_EQ(config.ports.size(), 255u);
  EXPECT_TRUE(config.ports[9].connects);
  EXPECT_TRUE(config.ports[9].axes.empty());
  EXPECT_TRUE(config.ports[98].connects);
  ASSERT_EQ(axisNumbers(config.ports[98]), std::vector<int>{4});
  EXPECT_EQ(config.ports[98].axes[0].memory, (Memory{{9, 19}, {12, 255}}));
  EXPECT_FALSE(config.ports[41].connects);
  EXPECT_TRUE(config.ports[99].connects);
  EXPECT_EQ(axisNumbers(config.ports[99]), std::vector<int>{1});
  EXPECT_TRUE(config.ports[199].connects);
  EXPECT_TRUE(config.ports[199].axes.empty());
  EXPECT_TRUE(config.ports[254].connects);
  ASSERT_EQ(axisNumbers(config.ports[254]), std::vector<int>{15});
  EXPECT_EQ(config.ports[254].axes[0].memory, (Memory{{9, 4}, {12, 7}}));
  EXPECT_FALSE(config.ports[100].connects);
  EXPECT_FALSE(config.ports[253].connects);
  EXPECT_EQ(axisNumbers(config.ports[0]), std::vector<int>{0});
}

TEST(ParseConfig, NotStoredLinesAddUp) {
  const ConfigResult result =
      parseConfig("not-stored 9\nNOT-STORED 0x10 AXIS a\nnot-stored -1 axis 3\nnot-stored 9\n");
  EXPECT_TRUE(result.notes.empty()) << result.notes.front();
  const auto& rules = result.config.notStored;
  ASSERT_EQ(rules.size(), 4u);
  EXPECT_EQ(rules[0].address, 9);
  EXPECT_EQ(rules[0].axis, std::nullopt);
  EXPECT_EQ(rules[1].address, 16);
  EXPECT_EQ(rules[1].axis, 10);
  EXPECT_EQ(rules[2].address, -1);
  EXPECT_EQ(rules[2].axis, 3);
}

TEST(ParseConfig, KeywordsIgnoreCase) {
  const SimConfig config = parseConfig("SETUP 3 PASSES\nPort com4 Connected").config;
  EXPECT_EQ(config.setup.unit, SetupTime::Unit::Passes);
  EXPECT_TRUE(config.ports[3].connects);
}

struct MalformedCase {
  const char* name;
  const char* line;
  const char* reason;  // a part of the note
  friend void PrintTo(const MalformedCase& row, std::ostream* os) { *os << row.line; }
};

class MalformedLine : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedLine, IsIgnoredWithANoteNamingTheLine) {
  const ConfigResult result = parseConfig(std::string("setup 2 passes\n") + GetParam().line + "\n");
  ASSERT_EQ(result.notes.size(), 1u);
  EXPECT_NE(result.notes[0].find("zvntsim.cfg line 2 ignored"), std::string::npos)
      << result.notes[0];
  EXPECT_NE(result.notes[0].find(GetParam().reason), std::string::npos) << result.notes[0];
  EXPECT_NE(result.notes[0].find(GetParam().line), std::string::npos) << result.notes[0];
  const SimConfig& config = result.config;
  EXPECT_EQ(config.setup.amount, 2);
  EXPECT_EQ(axisNumbers(config.ports[0]), std::vector<int>{0});
  EXPECT_EQ(axisNumbers(config.ports[1]), (std::vector<int>{3, 10}));
  EXPECT_TRUE(config.faults.empty());
  EXPECT_TRUE(config.logFile.empty());
  EXPECT_TRUE(config.notStored.empty());
  EXPECT_FALSE(config.portHolding.open);
  EXPECT_FALSE(config.portHolding.releaseDelayMs);
  EXPECT_FALSE(config.portHolding.releaseThreadCrash);
  for (size_t port = 2; port < config.ports.size(); ++port) {
    EXPECT_TRUE(config.ports[port].axes.empty()) << port;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, MalformedLine,
    ::testing::Values(
        MalformedCase{"UnknownSetting", "prot COM1 connected", "unknown setting"},
        MalformedCase{"SetupWithoutUnit", "setup 100", "expected: setup"},
        MalformedCase{"SetupBadUnit", "setup 100 s", "unit"},
        MalformedCase{"SetupNegative", "setup -1 ms", "0 or more"},
        MalformedCase{"SetupNotANumber", "setup soon ms", "0 or more"},
        MalformedCase{"SetupTooLarge", "setup 99999999999 ms", "0 or more"},
        MalformedCase{"LogWithFolder", "log ../calls.log", "file name"},
        MalformedCase{"LogMissingName", "log", "expected: log"},
        MalformedCase{"LogIntoTheConfig", "log ZVNTSIM.CFG", "not a log name"},
        MalformedCase{"LogIntoTheState", "log zvntsim.state", "not a log name"},
        MalformedCase{"LogIntoTheLibrary", "log ZVNTCOM.DLL", "not a log name"},
        MalformedCase{"LogPollsUnknown", "log-polls some", "log-polls all|changes"},
        MalformedCase{"PortZero", "port COM0 connected", "not a port COM1-COM255"},
        MalformedCase{"Port256", "axis COM256 1", "not a port COM1-COM255"},
        MalformedCase{"PortFourDigits", "port COM1000 connected", "not a port COM1-COM255"},
        MalformedCase{"PortLeadingZero", "axis COM012 1", "not a port COM1-COM255"},
        MalformedCase{"PortNotDecimal", "port COM1A connected", "not a port COM1-COM255"},
        MalformedCase{"PortWithoutNumber", "port COM connected", "not a port COM1-COM255"},
        MalformedCase{"PortBadState", "port COM1 online", "neither connected"},
        MalformedCase{"AxisTwoDigits", "axis COM1 10", "not an axis number"},
        MalformedCase{"AxisNotHex", "axis COM1 G", "not an axis number"},
        MalformedCase{"AxisBadMemory", "axis COM1 1 9:4", "address=value"},
        MalformedCase{"AxisMemoryOverflow", "axis COM1 1 12=4294967296", "address=value"},
        MalformedCase{"RefuseUnknownExport", "refuse read_svmem call 1", "no such export"},
        MalformedCase{"RefuseExportCaseMatters", "refuse _READ_SVMEM@12", "no such export"},
        MalformedCase{"RefuseCallZero", "refuse _read_svmem@12 call 0", "1 or more"},
        MalformedCase{"RefuseAxisOfGetAxes", "refuse _get_axes@4 axis 1", "takes no axis"},
        MalformedCase{"RefuseAxisNotHex", "refuse _load_param@4 axis X", "not an axis number"},
        MalformedCase{"RefuseWhat", "refuse _load_param@4 when 1", "expected call or axis"},
        MalformedCase{"RefuseTooShort", "refuse", "expected: refuse"},
        MalformedCase{"RefuseCommandMissing", "refuse command", "expected: refuse command"},
        MalformedCase{"ResultWithoutValue", "result _load_param@4", "expected: result"},
        MalformedCase{"ResultNotANumber", "result _load_param@4 two", "32-bit number"},
        MalformedCase{"ResultTooLarge", "result _load_param@4 0x100000000", "32-bit number"},
        MalformedCase{"ResultUnknownExport", "result load_param 2", "no such export"},
        MalformedCase{"ResultAxisOfState", "result _get_zvnt_state@0 3 axis 1", "takes no axis"},
        MalformedCase{"UntouchedNoOutput", "untouched _load_param@4", "no output"},
        MalformedCase{"UntouchedCallZero", "untouched _read_svmem@12 call 0", "1 or more"},
        MalformedCase{"CrashTooLong", "crash _read_svmem@12 call 1 2", "expected: crash"},
        MalformedCase{"CrashUnknownExport", "crash _crash@0", "no such export"},
        MalformedCase{"CrashUnknownKind", "crash _read_svmem@12 as segfault",
                      "not access-violation"},
        MalformedCase{"CrashKindMissing", "crash _read_svmem@12 as", "expected: crash"},
        MalformedCase{"CrashKindBeforeCall", "crash _read_svmem@12 as breakpoint call 1",
                      "expected: crash"},
        MalformedCase{"CrashTwoKinds", "crash _read_svmem@12 as breakpoint as breakpoint",
                      "expected call or axis"},
        MalformedCase{"CrashReleaseThreadCall", "crash release-thread call 1",
                      "expected: crash release-thread"},
        MalformedCase{"CrashReleaseThreadBadKind", "crash release-thread as int3",
                      "not access-violation"},
        MalformedCase{"OpenPortWithAPort", "open-port COM1", "expected: open-port"},
        MalformedCase{"ReleasePortWithoutUnit", "release-port 300", "expected: release-port"},
        MalformedCase{"ReleasePortSeconds", "release-port 3 s", "unit is not ms"},
        MalformedCase{"ReleasePortNegative", "release-port -1 ms", "0 or more"},
        MalformedCase{"ReleasePortNotANumber", "release-port late ms", "0 or more"},
        MalformedCase{"DelayWithoutUnit", "delay 300", "expected: delay"},
        MalformedCase{"DelaySeconds", "delay 3 s", "unit is not ms"},
        MalformedCase{"DelayNegative", "delay -1 ms", "0 or more"},
        MalformedCase{"DelayUnknownExport", "delay _wait@0 5 ms", "no such export"},
        MalformedCase{"AxesEntryBeyond16Bits", "axes-entry 1 32768", "16-bit"},
        MalformedCase{"AxesEntryNumber", "axes-entry 10 0", "not an axis number"},
        MalformedCase{"AxesFillBeyondTable", "axes-fill 18", "0 to 17"},
        MalformedCase{"AxesFillMissing", "axes-fill", "expected: axes-fill"},
        MalformedCase{"NotStoredMissing", "not-stored", "expected: not-stored"},
        MalformedCase{"NotStoredTwoAddresses", "not-stored 9 12", "expected: not-stored"},
        MalformedCase{"NotStoredAxisMissing", "not-stored 9 axis", "expected: not-stored"},
        MalformedCase{"NotStoredOnAPort", "not-stored 9 port 1", "expected: not-stored"},
        MalformedCase{"NotStoredAddressWord", "not-stored baud", "32-bit address"},
        MalformedCase{"NotStoredAddressTooLarge", "not-stored 0x100000000", "32-bit address"},
        MalformedCase{"NotStoredAxisTwoDigits", "not-stored 9 axis 10", "not an axis number"}),
    testing::CaseName{});

struct PortCase {
  const char* text;
  std::optional<int> index;
  friend void PrintTo(const PortCase& row, std::ostream* os) { *os << '"' << row.text << '"'; }
};

class PortText : public ::testing::TestWithParam<PortCase> {};

TEST_P(PortText, NamesCom1ToCom255WithoutLeadingZeros) {
  EXPECT_EQ(parsePort(GetParam().text), GetParam().index);
  if (GetParam().index) {
    EXPECT_TRUE(equalsIgnoringCase(portName(*GetParam().index), GetParam().text));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, PortText,
    ::testing::Values(PortCase{"COM1", 0}, PortCase{"com9", 8}, PortCase{"COM10", 9},
                      PortCase{"Com42", 41}, PortCase{"COM99", 98}, PortCase{"COM100", 99},
                      PortCase{"com200", 199}, PortCase{"COM255", 254},
                      PortCase{"COM256", std::nullopt}, PortCase{"COM999", std::nullopt},
                      PortCase{"COM1000", std::nullopt}, PortCase{"COM0", std::nullopt},
                      PortCase{"COM00", std::nullopt}, PortCase{"COM01", std::nullopt},
                      PortCase{"COM012", std::nullopt}, PortCase{"COM0100", std::nullopt},
                      PortCase{"COM", std::nullopt}, PortCase{"COM-1", std::nullopt},
                      PortCase{"COM1 ", std::nullopt}, PortCase{"COM9A", std::nullopt},
                      PortCase{"LPT1", std::nullopt}, PortCase{"", std::nullopt}));

TEST(ParseConfig, ADuplicateAxisKeepsTheFirst) {
  const ConfigResult result = parseConfig("axis COM1 1 9=5\naxis COM1 1 9=6\n");
  ASSERT_EQ(result.notes.size(), 1u);
  EXPECT_NE(result.notes[0].find("line 2"), std::string::npos);
  ASSERT_EQ(axisNumbers(result.config.ports[0]), std::vector<int>{1});
  EXPECT_EQ(result.config.ports[0].axes[0].memory.at(9), 5);
}

struct NumberCase {
  const char* text;
  std::optional<int32_t> value;
  friend void PrintTo(const NumberCase& row, std::ostream* os) { *os << '"' << row.text << '"'; }
};

class Int32Text : public ::testing::TestWithParam<NumberCase> {};

TEST_P(Int32Text, ReadsDecimalAndHexWithinThirtyTwoBits) {
  EXPECT_EQ(parseInt32(GetParam().text), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Int32Text,
    ::testing::Values(NumberCase{"0", 0}, NumberCase{"255", 255}, NumberCase{"-30", -30},
                      NumberCase{"0x1F", 31}, NumberCase{"-0x10", -16},
                      NumberCase{"2147483647", INT32_MAX}, NumberCase{"-2147483648", INT32_MIN},
                      NumberCase{"2147483648", std::nullopt},
                      NumberCase{"0xFFFFFFFF", std::nullopt}, NumberCase{"+5", std::nullopt},
                      NumberCase{"5ms", std::nullopt}, NumberCase{"", std::nullopt},
                      NumberCase{"-", std::nullopt}, NumberCase{"0x", std::nullopt}));

}  // namespace
}  // namespace zvntsim
