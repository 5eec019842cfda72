#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "case_name.h"
#include "sim_fixture.h"

namespace zvntsim::testing {
namespace {

struct FaultCase {
  const char* name;
  const char* rule;
  const char* port;
  std::function<int32_t(Simulator&)> call;
  std::vector<int32_t> results;  // of calling it that many times in a row
  friend void PrintTo(const FaultCase& row, std::ostream* os) { *os << row.rule; }
};

class FaultInjection : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultInjection, RefusesExactlyTheChosenCalls) {
  const FaultCase& c = GetParam();
  SimHarness h(std::string(kQuickConfig) + c.rule + "\n");
  ASSERT_EQ(h.search(c.port), 4);
  std::vector<int32_t> results;
  for (size_t i = 0; i < c.results.size(); ++i) results.push_back(c.call(*h.sim));
  EXPECT_EQ(results, c.results);
}

int32_t getAxes(Simulator& s) {
  int16_t table[17] = {};
  return s.getAxes(table);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FaultInjection,
    ::testing::Values(
        FaultCase{"SecondV5",
                  "refuse _memcmd_form3@24 call 2",
                  "COM1",
                  [](Simulator& s) { return v5(s, 0); },
                  {1, 0, 1, 1}},
        FaultCase{"SecondGetAxes", "refuse _get_axes@4 call 2", "COM1", getAxes, {1, 0, 1}},
        FaultCase{"EveryLoadParam",
                  "refuse _load_param@4",
                  "COM1",
                  [](Simulator& s) { return s.loadParam(0); },
                  {0, 0, 0}},
        FaultCase{"ReadsOfTheChosenAxis",
                  "refuse _read_svmem@12 axis 3",
                  "COM2",
                  [](Simulator& s) { return read(s, 3, 9) ? 1 : 0; },
                  {0, 0}},
        FaultCase{"ReadsOfAnotherAxis",
                  "refuse _read_svmem@12 axis 3",
                  "COM2",
                  [](Simulator& s) { return read(s, 10, 9) ? 1 : 0; },
                  {1, 1}},
        FaultCase{"OtherExportForTheChosenAxis",
                  "refuse _read_svmem@12 axis 3",
                  "COM2",
                  [](Simulator& s) { return s.loadParam(3); },
                  {1, 1}},
        FaultCase{"AxisDigitInLowerCase",
                  "refuse _memcmd_form1@24 axis a",
                  "COM2",
                  [](Simulator& s) { return q1(s, 10); },
                  {0, 0}},
        FaultCase{"CommandV5",
                  "refuse command V5",
                  "COM1",
                  [](Simulator& s) { return v5(s, 0); },
                  {0, 0}},
        FaultCase{"OtherCommandPasses",
                  "refuse command V5",
                  "COM1",
                  [](Simulator& s) { return q1(s, 0); },
                  {1, 1}},
        FaultCase{
            "CommandQ1", "refuse command Q1", "COM1", [](Simulator& s) { return q1(s, 0); }, {0}},
        FaultCase{"CommandOfRenumbering",
                  "refuse command xs500000000",
                  "COM1",
                  [](Simulator& s) { return renumber(s, 0, "xs500000000"); },
                  {0, 0}}),
    CaseName{});

TEST(FaultInjection, AnInjectedResultComesBackFromACallThatRanAsUsual) {
  SimHarness h(std::string(kQuickConfig) + "result _memcmd_form3@24 2\n");
  ASSERT_EQ(h.search("COM1"), 4);
  EXPECT_EQ(write(*h.sim, 0, 12, 77), 1);
  EXPECT_EQ(v5(*h.sim, 0), 2);
  EXPECT_EQ(h.logLines().back(), "_memcmd_form3@24 \"V5\" 0 0 0 -> 2 injected was=1");
  h.restart();
  ASSERT_EQ(h.search("COM1"), 4);
  EXPECT_EQ(read(*h.sim, 0, 12), 77);  // the axis stored it all the same
}

TEST(FaultInjection, AnInjectedStateHoldsForEveryPoll) {
  SimHarness h(std::string(kQuickConfig) + "result _get_zvnt_state@0 3\n");
  h.sim->reopenZvnt();
  int32_t searchTable[17] = {};
  EXPECT_EQ(h.sim->initZvntConfig("COM4", 20, 3, 0, 0, searchTable), 0);  // no bus on COM4
  for (int i = 0; i < 5; ++i) EXPECT_EQ(h.sim->getZvntState(), 3);
}

TEST(FaultInjection, UntouchedOutputsKeepWhatTheCallerHad) {
  SimHarness h(std::string(kQuickConfig) +
               "untouched _read_svmem@12\nuntouched _memcmd_form1@24\n"
               "untouched _memcmd_form3@24\nuntouched _cmd_unform@20\n");
  ASSERT_EQ(h.search("COM1"), 4);
  int32_t value = -7;
  EXPECT_EQ(h.sim->readSvmem(0, 12, &value), 1);
  EXPECT_EQ(value, -7);
  uint8_t buffer[5] = {9, 9, 9, 9, 9};
  int32_t status = -7;
  EXPECT_EQ(h.sim->memcmdForm1("Q1", 0, 0, 0, buffer, &status), 1);
  EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 5), std::vector<uint8_t>(5, 9));
  EXPECT_EQ(status, -7);
  EXPECT_EQ(h.sim->memcmdForm3("V5", 0, 0, 0, &value, &status), 1);
  EXPECT_EQ(value, -7);
  int32_t out1 = -7;
  EXPECT_EQ(h.sim->cmdUnform(0, 1, "xs500000000", &out1, &status), 1);
  EXPECT_EQ(out1, -7);
  EXPECT_EQ(status, -7);
}

TEST(FaultInjection, TheAxesTableCarriesStrangeEntriesOrIsFilledOnlyInPart) {
  SimHarness h(std::string(kQuickConfig) + "axes-entry 1 15\naxes-entry 0 1\naxes-fill 3\n");
  ASSERT_EQ(h.search("COM1"), 4);
  int16_t table[17];
  std::fill(std::begin(table), std::end(table), int16_t{9});
  EXPECT_EQ(h.sim->getAxes(table), 1);
  EXPECT_EQ(std::vector<int16_t>(table, table + 5), (std::vector<int16_t>{1, 15, -1, 9, 9}));
  EXPECT_EQ(table[16], 9);
}

TEST(FaultInjection, AnUntouchedAxesTableKeepsEveryEntry) {
  SimHarness h(std::string(kQuickConfig) + "untouched _get_axes@4\n");
  ASSERT_EQ(h.search("COM1"), 4);
  int16_t table[17];
  std::fill(std::begin(table), std::end(table), int16_t{9});
  EXPECT_EQ(h.sim->getAxes(table), 1);
  for (int16_t entry : table) EXPECT_EQ(entry, 9);
}

TEST(FaultInjection, ACrashingCallIsLoggedDoesNothingAndIsToldToTheLibraryOnce) {
  SimHarness h(std::string(kQuickConfig) + "crash _write_svmem@12 call 1\n");
  ASSERT_EQ(h.search("COM1"), 4);
  EXPECT_FALSE(h.sim->takeCrash());
  write(*h.sim, 0, 12, 99);
  EXPECT_EQ(h.logLines().back(), "_write_svmem@12 0 12 99 -> crash");
  EXPECT_TRUE(h.sim->takeCrash());
  EXPECT_FALSE(h.sim->takeCrash());
  EXPECT_EQ(read(*h.sim, 0, 12), 255);
  EXPECT_FALSE(h.sim->takeCrash());
}

TEST(FaultInjection, ARefusalWinsOverACrash) {
  SimHarness h(std::string(kQuickConfig) + "crash _load_param@4\nrefuse _load_param@4\n");
  ASSERT_EQ(h.search("COM1"), 4);
  EXPECT_EQ(h.sim->loadParam(0), 0);
  EXPECT_FALSE(h.sim->takeCrash());
}

TEST(FaultInjection, DelaysArePerExportOrGeneral) {
  SimHarness h(std::string(kQuickConfig) + "delay 300 ms\ndelay _get_zvnt_state@0 5 ms\n");
  EXPECT_EQ(h.sim->delayOf("_read_svmem@12").count(), 300);
  EXPECT_EQ(h.sim->delayOf("_get_zvnt_state@0").count(), 5);
  SimHarness plain{std::string(kQuickConfig)};
  EXPECT_EQ(plain.sim->delayOf("_read_svmem@12").count(), 0);
}

TEST(FaultInjection, ARefusedCallChangesNothing) {
  SimHarness h(std::string(kQuickConfig) + "refuse _write_svmem@12 call 1\n");
  ASSERT_EQ(h.search("COM1"), 4);
  EXPECT_EQ(write(*h.sim, 0, 12, 99), 0);
  EXPECT_EQ(read(*h.sim, 0, 12), 255);
  EXPECT_EQ(write(*h.sim, 0, 12, 99), 1);
  EXPECT_EQ(read(*h.sim, 0, 12), 99);
}

TEST(FaultInjection, ARefusedGetAxesLeavesTheCallersTable) {
  SimHarness h(std::string(kQuickConfig) + "refuse _get_axes@4\n");
  ASSERT_EQ(h.search("COM1"), 4);
  int16_t table[17] = {};
  std::fill(std::begin(table), std::end(table), int16_t{9});
  EXPECT_EQ(h.sim->getAxes(table), 0);
  for (int16_t entry : table) EXPECT_EQ(entry, 9);
}

TEST(FaultInjection, CallsAreCountedFromTheStartOfTheProcess) {
  SimHarness h(std::string(kQuickConfig) + "refuse _reopen_zvnt@0 call 2\n");
  ASSERT_EQ(h.search("COM1"), 4);
  EXPECT_EQ(h.sim->reopenZvnt(), 0);
  EXPECT_EQ(h.sim->getZvntState(), 4);
  EXPECT_EQ(h.sim->reopenZvnt(), 1);
  EXPECT_EQ(h.sim->getZvntState(), 1);
}

TEST(FaultInjection, AFailedSetupCanBeForcedByRefusingInit) {
  SimHarness h("setup 1 passes\nrefuse _init_zvnt_config@24 call 1\n");
  h.sim->reopenZvnt();
  int32_t searchTable[17] = {};
  EXPECT_EQ(h.sim->initZvntConfig("COM1", 20, 3, 0, 0, searchTable), 0);
  EXPECT_EQ(h.sim->getZvntState(), 1);
  EXPECT_EQ(h.sim->initZvntConfig("COM1", 20, 3, 0, 0, searchTable), 1);
}

TEST(FaultInjection, RefusedCallsAreMarkedInTheLog) {
  SimHarness h(std::string(kQuickConfig) + "refuse command V5\n");
  ASSERT_EQ(h.search("COM1"), 4);
  v5(*h.sim, 0);
  EXPECT_EQ(h.logLines().back(), "_memcmd_form3@24 \"V5\" 0 0 0 -> 0 injected");
}

}  // namespace
}  // namespace zvntsim::testing
