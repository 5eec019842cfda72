#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "case_name.h"
#include "sim_fixture.h"

namespace zvntsim::testing {
namespace {

using namespace std::chrono_literals;

struct Poll {
  int32_t init;
  int32_t state;
};

std::vector<Poll> pollTimes(SimHarness& h, const char* port, int times) {
  int32_t searchTable[17] = {};
  std::vector<Poll> polls;
  for (int i = 0; i < times; ++i) {
    const int32_t init = h.sim->initZvntConfig(port, 20, 3, 0, 0, searchTable);
    polls.push_back({init, h.sim->getZvntState()});
  }
  return polls;
}

bool operator==(const Poll& a, const Poll& b) { return a.init == b.init && a.state == b.state; }
void PrintTo(const Poll& p, std::ostream* os) {
  *os << "{init " << p.init << ", state " << p.state << "}";
}

struct PassesCase {
  const char* name;
  const char* config;
  const char* port;
  std::vector<Poll> polls;
  friend void PrintTo(const PassesCase& row, std::ostream* os) {
    *os << row.config << " on " << row.port;
  }
};

class SetupByPasses : public ::testing::TestWithParam<PassesCase> {};

TEST_P(SetupByPasses, EndsAtTheConfiguredInitCall) {
  const PassesCase& c = GetParam();
  SimHarness h(c.config);
  h.sim->reopenZvnt();
  EXPECT_EQ(h.sim->getZvntState(), 1);
  EXPECT_EQ(pollTimes(h, c.port, static_cast<int>(c.polls.size())), c.polls);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SetupByPasses,
    ::testing::Values(
        PassesCase{
            "ConnectsOnThirdPass", "setup 3 passes", "COM1", {{0, 3}, {0, 3}, {1, 4}, {1, 4}}},
        PassesCase{"FailsOnThirdPass", "setup 3 passes", "COM4", {{0, 3}, {0, 3}, {0, 2}, {0, 2}}},
        PassesCase{"ZeroPassesConnectsAtOnce", "setup 0 passes", "COM3", {{1, 4}}},
        PassesCase{"PortTextInLowerCase", "setup 1 passes", "com2", {{1, 4}}},
        PassesCase{"UnknownPortFailsAtOnce", "setup 5 passes", "COM0", {{0, 2}}},
        PassesCase{"Com10HasNoBusByDefault", "setup 2 passes", "COM10", {{0, 3}, {0, 2}}},
        PassesCase{"Com99AsConfigured", "setup 2 passes\naxis COM99 7", "com99", {{0, 3}, {1, 4}}},
        PassesCase{"Com100HasNoBusByDefault", "setup 2 passes", "COM100", {{0, 3}, {0, 2}}},
        PassesCase{
            "Com255AsConfigured", "setup 2 passes\naxis COM255 7", "com255", {{0, 3}, {1, 4}}},
        PassesCase{"PortBeyond255FailsAtOnce", "setup 5 passes", "COM256", {{0, 2}}},
        PassesCase{"LeadingZeroFailsAtOnce", "setup 5 passes", "COM012", {{0, 2}}},
        PassesCase{"EmptyPortText", "setup 5 passes", "", {{0, 2}}}),
    CaseName{});

struct StrayInitCase {
  const char* name;
  std::function<void(SimHarness&)> before;
  const char* port;
  friend void PrintTo(const StrayInitCase& row, std::ostream* os) { *os << row.name; }
};

class StrayInit : public ::testing::TestWithParam<StrayInitCase> {};

TEST_P(StrayInit, EndsTheSetupWithoutAConnectionSoThatPollingStops) {
  SimHarness h("setup 3 passes");
  GetParam().before(h);
  EXPECT_EQ(pollTimes(h, GetParam().port, 2), (std::vector<Poll>{{0, 2}, {0, 2}}));
}

void reopenAndPoll(SimHarness& h, int times) {
  h.sim->reopenZvnt();
  pollTimes(h, "COM1", times);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StrayInit,
    ::testing::Values(StrayInitCase{"WithoutReopen", [](SimHarness&) {}, "COM1"},
                      StrayInitCase{"AfterClose",
                                    [](SimHarness& h) {
                                      reopenAndPoll(h, 1);
                                      h.sim->closeZvntBrk();
                                    },
                                    "COM1"},
                      StrayInitCase{"ForAnotherPortMidSetup",
                                    [](SimHarness& h) { reopenAndPoll(h, 1); }, "COM2"},
                      StrayInitCase{"ForAnotherPortWhenConnected",
                                    [](SimHarness& h) { reopenAndPoll(h, 3); }, "COM2"}),
    CaseName{});

TEST(SetupByTime, EndsAtTheFirstInitCallAfterTheSetupTime) {
  SimHarness h("setup 100 ms");
  h.sim->reopenZvnt();
  h.now = 5000ms;
  EXPECT_EQ(pollTimes(h, "COM1", 1), (std::vector<Poll>{{0, 3}}));
  h.now = 5099ms;
  EXPECT_EQ(pollTimes(h, "COM1", 3), (std::vector<Poll>{{0, 3}, {0, 3}, {0, 3}}));
  h.now = 5100ms;
  EXPECT_EQ(pollTimes(h, "COM1", 1), (std::vector<Poll>{{1, 4}}));
}

TEST(SetupByTime, UnconnectedPortEndsWithState2AfterTheSetupTime) {
  SimHarness h("setup 100 ms");
  h.sim->reopenZvnt();
  EXPECT_EQ(pollTimes(h, "COM9", 1), (std::vector<Poll>{{0, 3}}));
  h.now = 100ms;
  EXPECT_EQ(pollTimes(h, "COM9", 1), (std::vector<Poll>{{0, 2}}));
}

TEST(SetupByTime, BuiltInDefaultTakesAboutOneAndAHalfSeconds) {
  SimHarness h(std::nullopt);
  h.sim->reopenZvnt();
  EXPECT_EQ(pollTimes(h, "COM1", 1), (std::vector<Poll>{{0, 3}}));
  h.now = 1499ms;
  EXPECT_EQ(pollTimes(h, "COM1", 1), (std::vector<Poll>{{0, 3}}));
  h.now = 1500ms;
  EXPECT_EQ(pollTimes(h, "COM1", 1), (std::vector<Poll>{{1, 4}}));
}

TEST(Setup, EachReopenStartsANewSetup) {
  SimHarness h("setup 2 passes");
  ASSERT_EQ(h.search("COM1"), 4);
  h.sim->reopenZvnt();
  EXPECT_EQ(h.sim->getZvntState(), 1);
  EXPECT_EQ(pollTimes(h, "COM1", 2), (std::vector<Poll>{{0, 3}, {1, 4}}));
}

TEST(Setup, CloseEndsTheConnectionAndMayBeRepeated) {
  SimHarness h(kQuickConfig);
  EXPECT_EQ(h.sim->closeZvntBrk(), 1);
  ASSERT_EQ(h.search("COM1"), 4);
  EXPECT_EQ(h.sim->closeZvntBrk(), 1);
  EXPECT_EQ(h.sim->closeZvntBrk(), 1);
  EXPECT_EQ(h.sim->getZvntState(), 0);
  EXPECT_EQ(q1(*h.sim, 0), 0);
}

TEST(Setup, SearchTableIsLeftAsTheCallerBuiltIt) {
  SimHarness h("setup 0 passes");
  int32_t searchTable[17] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0};
  h.sim->reopenZvnt();
  ASSERT_EQ(h.sim->initZvntConfig("COM1", 20, 3, 0, 0, searchTable), 1);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(searchTable[i], -1) << i;
  EXPECT_EQ(searchTable[16], 0);
}

TEST(Setup, NullSearchTableIsRefusedWithoutStartingTheSetup) {
  SimHarness h("setup 0 passes");
  h.sim->reopenZvnt();
  EXPECT_EQ(h.sim->initZvntConfig("COM1", 20, 3, 0, 0, nullptr), 0);
  EXPECT_EQ(h.sim->getZvntState(), 1);
}

struct AxesCase {
  const char* name;
  const char* port;
  int32_t result;
  std::vector<int16_t> answering;
  friend void PrintTo(const AxesCase& row, std::ostream* os) { *os << row.port; }
};

class AxesTable : public ::testing::TestWithParam<AxesCase> {};

TEST_P(AxesTable, ListsTheAxesOfTheDefaultBus) {
  SimHarness h(kQuickConfig);
  h.search(GetParam().port);
  int16_t table[17];
  std::fill(std::begin(table), std::end(table), int16_t{7});
  EXPECT_EQ(h.sim->getAxes(table), GetParam().result);
  std::vector<int16_t> answering;
  for (int16_t i = 0; i < 16; ++i) {
    EXPECT_TRUE(table[i] == 0 || table[i] == -1) << "entry " << i << " is " << table[i];
    if (table[i] == 0) answering.push_back(i);
  }
  EXPECT_EQ(answering, GetParam().answering);
  EXPECT_EQ(table[16], 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, AxesTable,
                         ::testing::Values(AxesCase{"Com1OneAxis0", "COM1", 1, {0}},
                                           AxesCase{"Com2Axes3AndA", "COM2", 1, {3, 10}},
                                           AxesCase{"Com3ConnectedButEmpty", "COM3", 1, {}},
                                           AxesCase{"Com4NoConnection", "COM4", 0, {}},
                                           AxesCase{"Com9NoConnection", "COM9", 0, {}}),
                         CaseName{});

TEST(AxesTable, AllAbsentBeforeAnySearch) {
  SimHarness h(kQuickConfig);
  EXPECT_EQ(answeringAxes(*h.sim), std::vector<int16_t>{});
}

}  // namespace
}  // namespace zvntsim::testing
