#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

#include "case_name.h"
#include "sim_fixture.h"

namespace zvntsim::testing {
namespace {

class ConnectedCom1 : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(h.search("COM1"), 4); }
  SimHarness h{kQuickConfig};
};

TEST_F(ConnectedCom1, PresenceQueryIsAcceptedByThePresentAxisOnly) {
  uint8_t buffer[5] = {};
  int32_t status = -1;
  EXPECT_EQ(h.sim->memcmdForm1("Q1", 0, 0, 0, buffer, &status), 1);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(status, 0);
  for (int32_t absent : {1, 5, 15, 16, -1}) EXPECT_EQ(q1(*h.sim, absent), 0) << absent;
}

TEST(PresenceQuery, RefusedWhileTheBusIsNotConnected) {
  SimHarness h("setup 3 passes");
  EXPECT_EQ(q1(*h.sim, 0), 0);
  h.sim->reopenZvnt();
  int32_t searchTable[17] = {};
  h.sim->initZvntConfig("COM1", 20, 3, 0, 0, searchTable);
  EXPECT_EQ(q1(*h.sim, 0), 0);
}

TEST(PresenceQuery, AnswersWithTheQueriedNumberOnAnotherPort) {
  SimHarness h(kQuickConfig);
  ASSERT_EQ(h.search("COM2"), 4);
  uint8_t buffer[5] = {};
  int32_t status = 0;
  ASSERT_EQ(h.sim->memcmdForm1("Q1", 10, 0, 0, buffer, &status), 1);
  EXPECT_EQ(buffer[0], 10);
  EXPECT_EQ(q1(*h.sim, 0), 0);
}

TEST_F(ConnectedCom1, ReadsTheConfiguredMemory) {
  EXPECT_EQ(read(*h.sim, 0, 9), 4);
  EXPECT_EQ(read(*h.sim, 0, 12), 255);
  EXPECT_EQ(read(*h.sim, 0, 40), 0);
}

TEST_F(ConnectedCom1, AWriteChangesWorkingMemoryUntilParametersAreLoaded) {
  ASSERT_EQ(write(*h.sim, 0, 12, -30), 1);
  EXPECT_EQ(read(*h.sim, 0, 12), -30);
  ASSERT_EQ(h.sim->loadParam(0), 1);
  EXPECT_EQ(read(*h.sim, 0, 12), 255);
}

TEST_F(ConnectedCom1, V5StoresWorkingMemoryForLoadParam) {
  ASSERT_EQ(write(*h.sim, 0, 9, 19), 1);
  ASSERT_EQ(v5(*h.sim, 0), 1);
  ASSERT_EQ(write(*h.sim, 0, 9, 5), 1);
  ASSERT_EQ(h.sim->loadParam(0), 1);
  EXPECT_EQ(read(*h.sim, 0, 9), 19);
}

TEST_F(ConnectedCom1, ANewSearchStartsFromStoredValues) {
  ASSERT_EQ(write(*h.sim, 0, 12, 7), 1);
  ASSERT_EQ(v5(*h.sim, 0), 1);
  ASSERT_EQ(write(*h.sim, 0, 12, 8), 1);
  ASSERT_EQ(h.search("COM1"), 4);
  EXPECT_EQ(read(*h.sim, 0, 12), 7);
}

TEST_F(ConnectedCom1, OtherAddressesHoldAnyValue) {
  for (int32_t value : {INT32_MIN, -1, 0, INT32_MAX}) {
    ASSERT_EQ(write(*h.sim, 0, 1000, value), 1);
    EXPECT_EQ(read(*h.sim, 0, 1000), value);
  }
}

TEST_F(ConnectedCom1, BaudCodeTakesOnlyTheCodesAnAxisCanRunAt) {
  for (int32_t code : {4, 5, 6, 7, 17, 18, 19, 20}) EXPECT_EQ(write(*h.sim, 0, 9, code), 1) << code;
  for (int32_t code : {0, 3, 8, 16, 21, -4, 255}) EXPECT_EQ(write(*h.sim, 0, 9, code), 0) << code;
  EXPECT_EQ(read(*h.sim, 0, 9), 20);
}

TEST_F(ConnectedCom1, AbsentAxisIsRefusedEveryOperation) {
  EXPECT_EQ(read(*h.sim, 1, 9), std::nullopt);
  EXPECT_EQ(write(*h.sim, 1, 9, 5), 0);
  EXPECT_EQ(v5(*h.sim, 1), 0);
  EXPECT_EQ(h.sim->loadParam(1), 0);
}

struct CommandCase {
  const char* name;
  bool form1;
  const char* command;
  int32_t result;
  friend void PrintTo(const CommandCase& row, std::ostream* os) {
    *os << (row.form1 ? "form1 " : "form3 ") << '"' << row.command << '"';
  }
};

class Commands : public ::testing::TestWithParam<CommandCase> {};

TEST_P(Commands, OnlyTheKnownTextsAreAccepted) {
  SimHarness h(kQuickConfig);
  ASSERT_EQ(h.search("COM1"), 4);
  const CommandCase& c = GetParam();
  uint8_t buffer[5] = {};
  int32_t value = 0;
  int32_t status = 0;
  const int32_t result = c.form1 ? h.sim->memcmdForm1(c.command, 0, 0, 0, buffer, &status)
                                 : h.sim->memcmdForm3(c.command, 0, 0, 0, &value, &status);
  EXPECT_EQ(result, c.result);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Commands,
    ::testing::Values(CommandCase{"Q1ByForm1", true, "Q1", 1},
                      CommandCase{"V5ByForm3", false, "V5", 1},
                      CommandCase{"V5ByForm1", true, "V5", 0},
                      CommandCase{"Q1ByForm3", false, "Q1", 0},
                      CommandCase{"LowerCaseQ1", true, "q1", 0}, CommandCase{"Q2", true, "Q2", 0},
                      CommandCase{"Q1WithBlank", true, "Q1 ", 0}, CommandCase{"V6", false, "V6", 0},
                      CommandCase{"Empty", false, "", 0},
                      CommandCase{"NoNulWithinReach", true,
                                  "Q1xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
                                  "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx",
                                  0}),
    CaseName{});

struct NullCase {
  const char* name;
  std::function<int32_t(Simulator&)> call;
  friend void PrintTo(const NullCase& row, std::ostream* os) { *os << row.name; }
};

class NullPointers : public ::testing::TestWithParam<NullCase> {};

TEST_P(NullPointers, AreRefused) {
  SimHarness h(kQuickConfig);
  ASSERT_EQ(h.search("COM1"), 4);
  EXPECT_EQ(GetParam().call(*h.sim), 0);
  EXPECT_EQ(read(*h.sim, 0, 9), 4);
}

int32_t g_value = 5;
int32_t g_status = 0;
uint8_t g_buffer[5] = {};

INSTANTIATE_TEST_SUITE_P(
    Cases, NullPointers,
    ::testing::Values(
        NullCase{"Form1Command",
                 [](Simulator& s) { return s.memcmdForm1(nullptr, 0, 0, 0, g_buffer, &g_status); }},
        NullCase{"Form1Buffer",
                 [](Simulator& s) { return s.memcmdForm1("Q1", 0, 0, 0, nullptr, &g_status); }},
        NullCase{"Form1Status",
                 [](Simulator& s) { return s.memcmdForm1("Q1", 0, 0, 0, g_buffer, nullptr); }},
        NullCase{"Form3Value",
                 [](Simulator& s) { return s.memcmdForm3("V5", 0, 0, 0, nullptr, &g_status); }},
        NullCase{"Form3Status",
                 [](Simulator& s) { return s.memcmdForm3("V5", 0, 0, 0, &g_value, nullptr); }},
        NullCase{"ReadValue", [](Simulator& s) { return s.readSvmem(0, 9, nullptr); }},
        NullCase{"WriteValue", [](Simulator& s) { return s.writeSvmem(0, 9, nullptr); }},
        NullCase{"GetAxesTable", [](Simulator& s) { return s.getAxes(nullptr); }},
        NullCase{"UnformCommand",
                 [](Simulator& s) { return s.cmdUnform(0, 1, nullptr, &g_value, &g_status); }},
        NullCase{
            "UnformOut",
            [](Simulator& s) { return s.cmdUnform(0, 1, "xs000000000", nullptr, &g_status); }}),
    CaseName{});

TEST(NullPointers, NullPortTextEndsTheSetupWithoutAConnection) {
  SimHarness h(kQuickConfig);
  int32_t searchTable[17] = {};
  h.sim->reopenZvnt();
  EXPECT_EQ(h.sim->initZvntConfig(nullptr, 20, 3, 0, 0, searchTable), 0);
  EXPECT_EQ(h.sim->getZvntState(), 2);
}

}  // namespace
}  // namespace zvntsim::testing
