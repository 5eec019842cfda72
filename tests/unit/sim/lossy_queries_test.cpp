#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "query_luck.h"
#include "sim_config.h"
#include "sim_fixture.h"

namespace zvntsim::testing {
namespace {

struct HabitsCase {
  const char* line;
  int losePercent;
  std::optional<std::pair<int64_t, int64_t>> time;
  uint64_t seed;
  bool ignored;
};

TEST(ParseConfig, ReadsHowTheBusLosesAndSlowsItsQueries) {
  const HabitsCase cases[] = {
      {"lose-queries 5", 5, std::nullopt, 1, false},
      {"lose-queries 0", 0, std::nullopt, 1, false},
      {"LOSE-QUERIES 100", 100, std::nullopt, 1, false},
      {"lose-queries 101", 0, std::nullopt, 1, true},
      {"lose-queries -1", 0, std::nullopt, 1, true},
      {"lose-queries", 0, std::nullopt, 1, true},
      {"lose-queries 5 %", 0, std::nullopt, 1, true},
      {"query-time 2-9 ms", 0, std::pair<int64_t, int64_t>{2, 9}, 1, false},
      {"query-time 4 MS", 0, std::pair<int64_t, int64_t>{4, 4}, 1, false},
      {"query-time 0-0 ms", 0, std::pair<int64_t, int64_t>{0, 0}, 1, false},
      {"query-time 9-2 ms", 0, std::nullopt, 1, true},
      {"query-time -2-9 ms", 0, std::nullopt, 1, true},
      {"query-time 2- ms", 0, std::nullopt, 1, true},
      {"query-time 2-9 s", 0, std::nullopt, 1, true},
      {"query-time 2-9", 0, std::nullopt, 1, true},
      {"seed 42", 0, std::nullopt, 42, false},
      {"seed 0x10", 0, std::nullopt, 16, false},
      {"seed -3", 0, std::nullopt, 1, true},
      {"seed", 0, std::nullopt, 1, true},
  };
  for (const HabitsCase& c : cases) {
    const ConfigResult result = parseConfig(c.line);
    const QueryHabits& habits = result.config.queries;
    EXPECT_EQ(result.notes.size(), c.ignored ? 1u : 0u) << c.line;
    EXPECT_EQ(habits.losePercent, c.losePercent) << c.line;
    EXPECT_EQ(habits.seed, c.seed) << c.line;
    ASSERT_EQ(habits.time.has_value(), c.time.has_value()) << c.line;
    if (c.time) {
      EXPECT_EQ(habits.time->minMs, c.time->first) << c.line;
      EXPECT_EQ(habits.time->maxMs, c.time->second) << c.line;
    }
  }
}

std::vector<QueryFate> draws(const QueryHabits& habits, int count) {
  QueryLuck luck(habits);
  std::vector<QueryFate> fates;
  for (int i = 0; i < count; ++i) fates.push_back(luck.draw());
  return fates;
}

int lostAmong(const std::vector<QueryFate>& fates) {
  int lost = 0;
  for (const QueryFate& fate : fates) lost += fate.lost ? 1 : 0;
  return lost;
}

TEST(QueryLuck, TheSameSeedGivesTheSameBusAndAnotherSeedAnother) {
  const QueryHabits habits{30, QueryTime{1, 50}, 7};
  const auto first = draws(habits, 200);
  const auto again = draws(habits, 200);
  QueryHabits other = habits;
  other.seed = 8;
  const auto elsewhere = draws(other, 200);
  bool differs = false;
  for (size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(first[i].lost, again[i].lost) << i;
    EXPECT_EQ(first[i].timeMs, again[i].timeMs) << i;
    differs = differs || first[i].lost != elsewhere[i].lost ||
              first[i].timeMs != elsewhere[i].timeMs;
  }
  EXPECT_TRUE(differs);
}

TEST(QueryLuck, LosesAboutTheShareAskedAndTimesStayInTheRange) {
  for (const int percent : {0, 10, 50, 100}) {
    const auto fates = draws(QueryHabits{percent, QueryTime{3, 12}, 99}, 10000);
    const int lost = lostAmong(fates);
    EXPECT_NEAR(lost, percent * 100, 300) << percent;
    int64_t low = INT64_MAX;
    int64_t high = INT64_MIN;
    for (const QueryFate& fate : fates) {
      low = std::min(low, fate.timeMs);
      high = std::max(high, fate.timeMs);
    }
    EXPECT_EQ(low, 3) << percent;
    EXPECT_EQ(high, 12) << percent;
  }
}

TEST(QueryLuck, ASeedOfZeroStillDraws) {
  Xorshift64 generator(0);
  const uint64_t first = generator.next();
  EXPECT_NE(first, 0u);
  EXPECT_NE(generator.next(), first);
}

TEST(LossyBus, LosesTheQueriesTheSeededGeneratorLosesAndLogsThemAsUnanswered) {
  const std::string habits = "lose-queries 40\nseed 5\n";
  SimHarness h(std::string(kQuickConfig) + habits);
  ASSERT_EQ(h.search("COM1"), 4);
  const auto fates = draws(parseConfig(habits).config.queries, 50);
  for (size_t i = 0; i < fates.size(); ++i) {
    const auto before = h.logLines().size();
    EXPECT_EQ(q1(*h.sim, 0), fates[i].lost ? 0 : 1) << i;
    ASSERT_EQ(h.logLines().size(), before + 1);
    EXPECT_EQ(h.logLines().back(), fates[i].lost ? "_memcmd_form1@24 \"Q1\" 0 0 0 -> 0 no-answer lost"
                                                 : "_memcmd_form1@24 \"Q1\" 0 0 0 -> 1")
        << i;
  }
  EXPECT_GT(lostAmong(fates), 0);
  EXPECT_LT(lostAmong(fates), 50);
}

TEST(LossyBus, OnlyQueriesThatReachAnAxisDrawSoOtherCallsDoNotShiftTheLosses) {
  const std::string habits = "lose-queries 50\nseed 11\n";
  SimHarness h(std::string(kQuickConfig) + habits);
  ASSERT_EQ(h.search("COM1"), 4);
  const auto fates = draws(parseConfig(habits).config.queries, 20);
  for (size_t i = 0; i < fates.size(); ++i) {
    EXPECT_EQ(q1(*h.sim, 5), 0);  // no axis 5: a plain no-answer, no draw
    EXPECT_TRUE(read(*h.sim, 0, 9).has_value());
    EXPECT_EQ(q1(*h.sim, 0), fates[i].lost ? 0 : 1) << i;
  }
}

TEST(LossyBus, EachQueryTakesItsDrawnTimeOnceAndOtherCallsKeepTheirDelay) {
  const std::string habits = "query-time 5-40 ms\nseed 3\ndelay 2 ms\n";
  SimHarness h(std::string(kQuickConfig) + habits);
  ASSERT_EQ(h.search("COM1"), 4);
  const auto fates = draws(parseConfig(habits).config.queries, 10);
  for (const QueryFate& fate : fates) {
    EXPECT_EQ(q1(*h.sim, 0), 1);
    EXPECT_EQ(h.sim->delayOf("_memcmd_form1@24").count(), fate.timeMs);
    EXPECT_EQ(h.sim->delayOf("_memcmd_form1@24").count(), 2);
    EXPECT_EQ(h.sim->delayOf("_read_svmem@12").count(), 2);
  }
}

TEST(LossyBus, WithoutTheLinesEveryQueryIsAnswered) {
  SimHarness h{std::string(kQuickConfig)};
  ASSERT_EQ(h.search("COM1"), 4);
  for (int i = 0; i < 200; ++i) ASSERT_EQ(q1(*h.sim, 0), 1) << i;
  EXPECT_EQ(h.sim->delayOf("_memcmd_form1@24").count(), 0);
}

}  // namespace
}  // namespace zvntsim::testing
