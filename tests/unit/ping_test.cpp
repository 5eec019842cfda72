// quorvelc ping's figures and its queries against a scripted library.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "console/exit_codes.h"
#include "console/ping.h"
#include "console/ping_figures.h"

namespace quorvel {
namespace {

std::vector<double> OneTo(int last) {
  std::vector<double> times(static_cast<size_t>(last));
  std::iota(times.begin(), times.end(), 1.0);
  return times;
}

TEST(PingFigures, PercentilesAreNearestRanksOfTheTimesMeasured) {
  struct Case {
    std::vector<double> sorted;
    double percent;
    double expected;
  };
  const Case cases[] = {
      {{7}, 50, 7},           {{7}, 99, 7},           {{1, 2}, 50, 1},
      {{1, 2}, 51, 2},        {{1, 2, 3, 4}, 90, 4},  {OneTo(100), 50, 50},
      {OneTo(100), 90, 90},   {OneTo(100), 99, 99},   {OneTo(100), 100, 100},
      {OneTo(1000), 99, 990}, {OneTo(10), 0.1, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NearestRank(c.sorted, c.percent), c.expected)
        << c.sorted.size() << " times, " << c.percent << " %";
  }
}

TEST(PingFigures, SummarizeSortsAndTellsNothingOfNoTimes) {
  EXPECT_FALSE(Summarize({}).has_value());
  std::vector<double> shuffled = OneTo(100);
  std::reverse(shuffled.begin(), shuffled.end());
  std::rotate(shuffled.begin(), shuffled.begin() + 37, shuffled.end());
  const auto trips = Summarize(shuffled);
  ASSERT_TRUE(trips.has_value());
  EXPECT_EQ(trips->minMs, 1);
  EXPECT_EQ(trips->medianMs, 50);
  EXPECT_EQ(trips->p90Ms, 90);
  EXPECT_EQ(trips->p99Ms, 99);
  EXPECT_EQ(trips->maxMs, 100);
}

TEST(PingFigures, TicksBecomeMillisecondsWithoutOverflowingALongRun) {
  EXPECT_DOUBLE_EQ(TicksToMs(3, 1000), 3.0);
  EXPECT_DOUBLE_EQ(TicksToMs(15, 10000000), 0.0015);
  // A year of a 10 MHz counter: ticks * 1000 would not fit 64 bits.
  const uint64_t year = uint64_t{10000000} * 3600 * 24 * 365 * 100;
  EXPECT_DOUBLE_EQ(TicksToMs(year, 10000000), 3600.0 * 24 * 365 * 100 * 1000);
  EXPECT_EQ(TicksToMs(5, 0), 0);
}

TEST(PingFigures, TheHistogramCoversEveryTimeOnceInEqualBuckets) {
  const std::vector<double> times = {1.0, 1.1, 1.9, 2.0, 3.5, 9.0, 9.0};
  const std::vector<Bucket> buckets = Histogram(times, 4);
  ASSERT_EQ(buckets.size(), 4u);
  EXPECT_EQ(buckets.front().fromMs, 1.0);
  EXPECT_EQ(buckets.back().toMs, 9.0);
  uint32_t total = 0;
  for (size_t i = 0; i < buckets.size(); ++i) {
    EXPECT_DOUBLE_EQ(buckets[i].toMs - buckets[i].fromMs, 2.0) << i;
    total += buckets[i].count;
  }
  EXPECT_EQ(total, times.size());
  EXPECT_EQ(buckets[0].count, 4u);  // 1.0 to 2.0, all below the bound 3.0
  EXPECT_EQ(buckets[1].count, 1u);
  EXPECT_EQ(buckets[2].count, 0u);
  EXPECT_EQ(buckets[3].count, 2u);  // the greatest time falls into the last bucket
}

TEST(PingFigures, TheHistogramOfEqualTimesIsOneBucketAndOfNoneIsEmpty) {
  const auto same = Histogram({0.25, 0.25, 0.25});
  ASSERT_EQ(same.size(), 1u);
  EXPECT_EQ(same[0].count, 3u);
  EXPECT_TRUE(Histogram({}).empty());
}

TEST(PingFigures, TheBarsAreScaledToTheLargestBucketAndFitAConsole) {
  const std::vector<Bucket> buckets = {
      {0.010, 0.020, 100000}, {0.020, 0.030, 1}, {0.030, 0.040, 0}, {0.040, 99999.5, 50000}};
  const std::vector<std::string> lines = HistogramLines(buckets);
  ASSERT_EQ(lines.size(), 4u);
  const auto bar = [](const std::string& line) {
    return std::count(line.begin(), line.end(), '#');
  };
  EXPECT_EQ(bar(lines[0]), 40);
  EXPECT_EQ(bar(lines[1]), 1);  // a bucket with any time shows
  EXPECT_EQ(bar(lines[2]), 0);
  EXPECT_EQ(bar(lines[3]), 20);
  for (const std::string& line : lines) {
    EXPECT_LE(line.size() + 2, 79u) << line;  // printed with an indent of two
  }
  EXPECT_EQ(lines[0].substr(0, 25), "    0.010 -     0.020 ms ");
  EXPECT_EQ(lines[0].substr(lines[0].size() - 7), " 100000");
  EXPECT_EQ(lines[3].substr(0, 25), "    0.040 - 99999.500 ms ");
}

TEST(PingFigures, TheBoundsHaveDecimalsEnoughToTellNeighboursApart) {
  struct Case {
    double from;
    double step;
    std::string first;  // the first line's bounds
  };
  const Case cases[] = {
      {1.0, 0.5, "    1.000 -     1.500 ms "},
      {0.001, 0.0002, "    0.0010 -     0.0012 ms "},
      {0.001, 0.00002, "    0.00100 -     0.00102 ms "},
      {0.001, 0.000001, "    0.00100 -     0.00100 ms "},  // no finer than a hundredth of a µs
  };
  for (const Case& c : cases) {
    const std::vector<Bucket> buckets = {{c.from, c.from + c.step, 3},
                                         {c.from + c.step, c.from + 2 * c.step, 1}};
    const std::vector<std::string> lines = HistogramLines(buckets);
    EXPECT_EQ(lines[0].substr(0, c.first.size()), c.first) << c.step;
    EXPECT_LE(lines[0].size() + 2, 79u) << lines[0];
  }
}

// A library whose "Q1" answers as the test scripts it, and a clock that moves as it says.
struct ScriptedQueries {
  static inline std::vector<int32_t> results;
  static inline size_t next = 0;
  static inline std::vector<int32_t> axesAsked;

  static int32_t ZVNT_CALL Query(const char* command, int32_t axis, int32_t, int32_t, uint8_t*,
                                 int32_t*) {
    EXPECT_STREQ(command, "Q1");
    axesAsked.push_back(axis);
    return results[next++ % results.size()];
  }
};

class StepClock : public TickClock {
 public:
  explicit StepClock(std::vector<uint64_t> steps) : steps_(std::move(steps)) {}
  // Each call's start and end: the call takes steps_[i] ticks, and 1000 ticks pass between calls.
  uint64_t Now() override {
    const bool end = reads_++ % 2 == 1;
    now_ += end ? steps_[(reads_ / 2 - 1) % steps_.size()] : 1000;
    return now_;
  }
  uint64_t PerSecond() override { return 1000000; }

 private:
  std::vector<uint64_t> steps_;
  uint64_t now_ = 0;
  size_t reads_ = 0;
};

class PingAxisTest : public ::testing::Test {
 protected:
  PingAxisTest() {
    api_.memcmd_form1 = &ScriptedQueries::Query;
    ScriptedQueries::next = 0;
    ScriptedQueries::axesAsked.clear();
  }
  ZvntApi api_;
  AxisSteps steps_{api_};
};

TEST_F(PingAxisTest, CountsAnswersRefusalsAndLibraryFailuresAndTimesOnlyTheAnswers) {
  ScriptedQueries::results = {1, 0, 1, 2, 1, -1, 0};
  StepClock clock({500, 9000, 1500, 9000, 2500, 9000, 9000});
  AxisPing ping{7};
  EXPECT_TRUE(PingAxis(steps_, clock, 7, nullptr, ping));
  EXPECT_EQ(ScriptedQueries::axesAsked, std::vector<int32_t>(7, 7));
  EXPECT_EQ(ping.sent, 7u);
  EXPECT_EQ(ping.answered, 3u);
  EXPECT_EQ(ping.Lost(), 4u);
  EXPECT_EQ(ping.refused, (std::map<std::string, uint32_t>{{"#0301", 2}}));
  EXPECT_EQ(ping.libraryFailures, 2u);
  EXPECT_EQ(ping.answeredMs, (std::vector<double>{0.5, 1.5, 2.5}));
  EXPECT_STREQ(ping.Outcome(), "flaky");
}

TEST_F(PingAxisTest, StopsBeforeTheNextQueryWhenAskedAndKeepsWhatWasSent) {
  ScriptedQueries::results = {1};
  StepClock clock({10});
  AxisPing ping{0};
  int asked = 0;
  EXPECT_FALSE(PingAxis(steps_, clock, 100, [&asked] { return ++asked > 3; }, ping));
  EXPECT_EQ(ping.sent, 3u);
  EXPECT_EQ(ping.answered, 3u);
  EXPECT_EQ(ScriptedQueries::axesAsked.size(), 3u);
}

TEST(PingOutcome, TheExitCodeIsTheWorstAxisAndSaysWhy) {
  const auto axis = [](int32_t number, bool found, uint32_t sent, uint32_t answered) {
    AxisPing ping{number, found};
    ping.sent = sent;
    ping.answered = answered;
    return ping;
  };
  struct Case {
    const char* name;
    std::vector<AxisPing> axes;
    int code;
    std::string problem;
  };
  const Case cases[] = {
      {"all answered", {axis(0, true, 5, 5), axis(3, true, 5, 5)}, exit_code::kDone, ""},
      {"some lost",
       {axis(0, true, 5, 5), axis(3, true, 5, 4), axis(10, true, 5, 2)},
       exit_code::kFlaky,
       "the bus on COM2 is flaky: queries not answered: 1 of 5 to axis 3, 3 of 5 to axis A"},
      {"none answered", {axis(0, true, 5, 4), axis(3, true, 5, 0)}, exit_code::kNoAnswer,
       "axis 3 on COM2 answered none of 5 queries"},
      {"not found", {axis(4, false, 0, 0)}, exit_code::kNoAnswer,
       "axis 4 does not answer on COM2"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PingExitCode(c.axes), c.code) << c.name;
    EXPECT_EQ(PingProblem(c.axes, "COM2"), c.problem) << c.name;
  }
}

TEST(PingOutcome, TheFieldsGiveTheCountsAndTheRoundTripsOfTheAnsweredOnes) {
  AxisPing ping{10};
  ping.sent = 4;
  ping.answered = 2;
  ping.refused["#0301"] = 1;
  ping.libraryFailures = 1;
  ping.answeredMs = {0.0124, 0.5};
  EXPECT_EQ(PingFields(ping).dump(),
            R"({"axis":"A","outcome":"flaky","sent":4,"answered":2,"lost":2,)"
            R"("refused":{"#0301":1},"libraryFailures":1,"roundTripMs":{"of":"answered",)"
            R"("min":0.012,"median":0.012,"p90":0.5,"p99":0.5,"max":0.5}})");
  AxisPing silent{4, false};
  EXPECT_EQ(PingFields(silent).dump(),
            R"({"axis":"4","outcome":"not answering","sent":0,"answered":0,"lost":0,)"
            R"("refused":{},"libraryFailures":0,"roundTripMs":null})");
}

TEST(PingOutcome, TheTextNamesEachKindOfLossAndDrawsTheTimes) {
  AxisPing ping{0};
  ping.sent = 3;
  ping.answered = 1;
  ping.refused["#0301"] = 1;
  ping.libraryFailures = 1;
  ping.answeredMs = {0.25};
  const std::string text = PingText(ping, "COM1");
  EXPECT_EQ(text,
            "axis 0 on COM1: 3 sent, 1 answered, 2 lost\n"
            "  refused: #0301 x1\n"
            "  failed in the library (no fault code): 1\n"
            "  round trip of the 1 answered query, in ms:\n"
            "    min 0.250  median 0.250  p90 0.250  p99 0.250  max 0.250\n"
            "      0.250 -     0.250 ms ######################################## 1\n");
}

}  // namespace
}  // namespace quorvel
