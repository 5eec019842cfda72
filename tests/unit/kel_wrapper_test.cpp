#include "bus/kel_wrapper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/case_name.h"
#include "unit/fakes/fake_bus.h"
#include "unit/fakes/fake_progress.h"
#include "unit/fakes/fake_pump.h"

namespace quorvel {
namespace {

using test::AxesAnswering;
using test::AxesTable;
using test::FakeBus;
using test::FakeProgress;
using test::FakePump;
using test::Journal;
using test::PrintTo;
using test::WithEntry;

constexpr double kTop = 16383;

// The bar's value `ms` into a search with the default time bound.
double After(double ms) { return kTop * ms / static_cast<double>(SearchLimits{}.timeoutMs); }
// The bar's value at the second poll.
const double kOnePollIn = After(SearchLimits{}.pollIntervalMs);

::testing::AssertionResult SameValues(const std::vector<double>& actual,
                                      const std::vector<double>& expected) {
  bool same = actual.size() == expected.size();
  for (size_t i = 0; same && i < actual.size(); ++i) {
    same = std::abs(actual[i] - expected[i]) < 1e-6;
  }
  if (same) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << ::testing::PrintToString(actual) << " instead of "
                                       << ::testing::PrintToString(expected);
}

// The rules of each poll, one library call per poll (the fake library's calls take a
// millisecond, longer than a burst). The bursts of a faster library have tests of their own below.
class SearchTest : public ::testing::Test {
 protected:
  bool Search(ComPort port = {1}) { return kel.SearchBus(port, bar); }

  FakeBus bus;
  FakePump pump;
  FakeProgress bar;
  KelWrapper kel{bus.Api(), pump};
};

TEST_F(SearchTest, ShowsTheEmptyIndicatorAndAnswersTheWindowBeforeOpeningTheBus) {
  struct Seen {
    double min, max, value;
    bool visible, searching;
    Journal calls;
  };
  std::vector<Seen> seen;
  pump.At(1, [&] {
    seen.push_back({bar.min, bar.max, bar.value, bar.visible, kel.Searching(), bus.calls});
  });
  bus.axesTables = {AxesAnswering({0})};

  EXPECT_FALSE(kel.Searching());
  Search();
  EXPECT_FALSE(kel.Searching());

  ASSERT_EQ(seen.size(), 1U);
  EXPECT_EQ(seen[0].min, 0);
  EXPECT_EQ(seen[0].max, kTop);
  EXPECT_EQ(seen[0].value, 0);
  EXPECT_TRUE(seen[0].visible);
  EXPECT_TRUE(seen[0].searching);
  EXPECT_TRUE(seen[0].calls.empty());
}

TEST_F(SearchTest, HandsThePortAndTheFixedArgumentsToEveryInitPoll) {
  bus.initReadyAt = 3;
  bus.axesTables = {AxesAnswering({0})};
  EXPECT_TRUE(Search(ComPort{7}));

  test::SearchTable expectedTable;
  expectedTable.fill(-1);
  expectedTable[16] = 0;
  ASSERT_EQ(bus.initCalls.size(), 3U);
  for (const test::InitCall& call : bus.initCalls) {
    EXPECT_EQ(call.port, "COM7");
    EXPECT_EQ(call.numbers, (std::array<int32_t, 4>{20, 3, 0, 0}));
    EXPECT_EQ(call.table, expectedTable);
  }
  EXPECT_EQ(bus.calls, (Journal{"reopen_zvnt", "get_axes"}));
  ASSERT_EQ(bus.axesTablesGiven.size(), 1U);
  AxesTable noAxis;
  noAxis.fill(kNoAxis);
  EXPECT_EQ(bus.axesTablesGiven[0], noAxis);
}

struct OutcomeCase {
  const char* name;
  int initReadyAt;
  std::vector<int32_t> states;
  std::vector<AxesTable> axesTables;
  bool found;
  Journal calls;
  std::vector<double> progress;  // every value the bar was given
};

class SearchOutcomeTest : public SearchTest, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(SearchOutcomeTest, FoundOnlyWhenConnectedWithAnAnsweringAxis) {
  const OutcomeCase& c = GetParam();
  bus.initReadyAt = c.initReadyAt;
  bus.states = c.states;
  bus.axesTables = c.axesTables;

  EXPECT_EQ(Search(), c.found);
  EXPECT_EQ(kel.LastOutcome(), c.found ? SearchOutcome::Found : SearchOutcome::NotFound);
  EXPECT_EQ(bus.calls, c.calls);
  EXPECT_TRUE(SameValues(bar.values, c.progress));
  EXPECT_FALSE(bar.visible);
  // The window answers once more after the bar shows the result.
  EXPECT_EQ(pump.dispatches, static_cast<int>(c.progress.size()));
}

const std::vector<double> kStraightThrough{0, kTop};
const std::vector<double> kNothing{0, 0};

INSTANTIATE_TEST_SUITE_P(
    Cases, SearchOutcomeTest,
    ::testing::Values(
        OutcomeCase{"ReadyAtOnceAxis5",
                    1,
                    {4},
                    {AxesAnswering({5})},
                    true,
                    {"reopen_zvnt", "get_axes"},
                    kStraightThrough},
        OutcomeCase{"ReadyAfterThreePolls",
                    3,
                    {0, 0, 4},
                    {AxesAnswering({0})},
                    true,
                    {"reopen_zvnt", "get_axes"},
                    {0, 0, kOnePollIn, kTop}},
        OutcomeCase{"AxisF",
                    1,
                    {4},
                    {AxesAnswering({15})},
                    true,
                    {"reopen_zvnt", "get_axes"},
                    kStraightThrough},
        OutcomeCase{"NoConnectionAtFirstPoll", 0, {2}, {}, false, {"reopen_zvnt"}, kNothing},
        OutcomeCase{"NoConnectionAfterTwoPolls",
                    0,
                    {0, 0, 2},
                    {},
                    false,
                    {"reopen_zvnt"},
                    {0, 0, kOnePollIn, 0}},
        OutcomeCase{
            "ReadyButNotConnected", 1, {0}, {AxesAnswering({5})}, false, {"reopen_zvnt"}, kNothing},
        OutcomeCase{"ConnectedNoAxisAnswers",
                    1,
                    {4},
                    {AxesAnswering({})},
                    false,
                    {"reopen_zvnt", "get_axes"},
                    kNothing},
        OutcomeCase{"OtherValueIsNoAnswer",
                    1,
                    {4},
                    {WithEntry(AxesAnswering({}), 3, 1)},
                    false,
                    {"reopen_zvnt", "get_axes"},
                    kNothing},
        OutcomeCase{
            "AxesQueryThatFillsNothing", 1, {4}, {}, false, {"reopen_zvnt", "get_axes"}, kNothing},
        OutcomeCase{"ClosingEntryIsNoAxis",
                    1,
                    {4},
                    {WithEntry(AxesAnswering({}), 16, 0)},
                    false,
                    {"reopen_zvnt", "get_axes"},
                    kNothing}),
    test::CaseName());

// A 2 s set-up must show on the bar: it moves with the time spent, not with the passes, and
// reaches its end at the time bound.
TEST(SearchProgress, TheBarShowsTheTimeSpentAgainstTheTimeBound) {
  struct Case {
    const char* name;
    uint32_t pollIntervalMs;
    int initReadyAt;  // 0: never
  };
  for (const Case& c :
       {Case{"TwoSecondSetUp", 10, 201}, Case{"FastPolling", 1, 2001}, Case{"NeverReady", 10, 0}}) {
    FakeBus bus;
    FakePump pump;
    FakeProgress bar;
    KelWrapper kel(bus.Api(), pump, {c.pollIntervalMs, 30000});
    bus.initReadyAt = c.initReadyAt;
    bus.states = {0};
    const uint64_t start = pump.now;
    // Dispatch 1 comes before the bus is opened; each pass then dispatches once.
    std::vector<std::pair<uint64_t, double>> shown;  // time into the search, value
    for (int dispatch = 2; dispatch < 40000; ++dispatch) {
      pump.At(dispatch, [&] { shown.emplace_back(pump.now - start, bar.value); });
    }

    EXPECT_FALSE(kel.SearchBus(ComPort{1}, bar)) << c.name;

    // The last dispatch shows the result: not connected, so the bar is empty again.
    ASSERT_GE(shown.size(), 3U) << c.name;
    EXPECT_EQ(shown.back().second, 0) << c.name;
    shown.pop_back();
    for (const auto& [ms, value] : shown) {
      EXPECT_DOUBLE_EQ(value, kTop * static_cast<double>(ms) / 30000.0) << c.name << " " << ms;
    }
    const double lastShown = shown.back().second;
    if (c.initReadyAt == 0) {
      EXPECT_GT(lastShown, 0.999 * kTop) << c.name;
    } else {
      EXPECT_NEAR(lastShown, After(2000), After(20)) << c.name;
    }
  }
}

// Over a never-ending set-up the bar is given a new value only when it moves by a pixel (one
// step), and it still shows the time spent to within that pixel at every dispatch.
TEST(SearchProgress, TheBarIsToldOnlyWhenItWouldMoveOnScreen) {
  for (const double pixels : {250.0, 40.0, 3000.0}) {
    FakeBus bus;
    FakePump pump;
    FakeProgress bar;
    bar.step = kTop / pixels;
    KelWrapper kel(bus.Api(), pump);
    bus.initReadyAt = 0;
    bus.states = {0};
    const uint64_t start = pump.now;
    std::vector<double> lags;  // how far the bar is behind the time spent, at each dispatch
    for (int dispatch = 2; dispatch < 40000; ++dispatch) {
      pump.At(dispatch, [&] { lags.push_back(After(static_cast<double>(pump.now - start)) - bar.value); });
    }

    EXPECT_FALSE(kel.SearchBus(ComPort{1}, bar));
    EXPECT_EQ(kel.LastOutcome(), SearchOutcome::TimedOut);
    // The last dispatch shows the result, an empty bar.
    ASSERT_FALSE(lags.empty());
    lags.pop_back();

    // The first value and the last (the empty bar of a failed search) are the search's own.
    ASSERT_GE(bar.values.size(), 3U) << pixels;
    const std::vector<double> moves(bar.values.begin() + 1, bar.values.end() - 1);
    const double polls = static_cast<double>(bus.initCalls.size());
    EXPECT_LE(static_cast<double>(moves.size()), std::min(pixels, polls) + 1) << pixels;
    // Every pixel the time passes through shows while polls come faster than pixels.
    if (pixels < polls) {
      EXPECT_GE(static_cast<double>(moves.size()), pixels - 1) << pixels;
    }
    for (size_t i = 1; i < moves.size(); ++i) {
      EXPECT_GT(std::floor(moves[i] / bar.step), std::floor(moves[i - 1] / bar.step))
          << pixels << " value " << i;
    }
    EXPECT_GT(*std::min_element(lags.begin(), lags.end()), -1e-6) << pixels;
    EXPECT_LT(*std::max_element(lags.begin(), lags.end()), bar.step + kOnePollIn) << pixels;
  }
}

// Input that arrives faster than the interval is answered each time it comes, but the library is
// polled once per interval whatever the input does.
TEST(SearchPolling, TheLibraryIsPolledOncePerIntervalHoweverOftenInputArrives) {
  struct Case {
    const char* name;
    SearchLimits limits;
    uint32_t inputEveryMs;  // 0: no input
  };
  for (const Case& c : {Case{"NoInput", {20, 1000}, 0}, Case{"InputEvery4Ms", {20, 1000}, 4},
                        Case{"InputEvery7Ms", {20, 1000}, 7},
                        Case{"InputAsOftenAsPolls", {20, 1000}, 20},
                        Case{"DefaultInterval", {SearchLimits{}.pollIntervalMs, 1000}, 3}}) {
    FakeBus bus;
    FakePump pump;
    FakeProgress bar;
    pump.inputEveryMs = c.inputEveryMs;
    KelWrapper kel(bus.Api(), pump, c.limits);
    bus.initReadyAt = 0;
    bus.states = {0};
    std::vector<uint64_t> pollTimes;
    bus.onInit = [&] { pollTimes.push_back(pump.now); };

    EXPECT_FALSE(kel.SearchBus(ComPort{1}, bar)) << c.name;

    const uint64_t interval = c.limits.pollIntervalMs;
    ASSERT_GE(pollTimes.size(), 2U) << c.name;
    for (size_t i = 1; i < pollTimes.size(); ++i) {
      // No sooner than the interval, and no later than the input's next wake after it.
      EXPECT_GE(pollTimes[i] - pollTimes[i - 1], interval) << c.name << " poll " << i;
      EXPECT_LT(pollTimes[i] - pollTimes[i - 1], interval + std::max<uint32_t>(c.inputEveryMs, 1))
          << c.name << " poll " << i;
    }
    EXPECT_EQ(kel.LastPassCount(), pollTimes.size()) << c.name;
    // Every wake was answered: besides the dispatches before the bus is opened, after the
    // last poll and with the result, one after each wait.
    EXPECT_EQ(pump.dispatches, pump.waits + 3) << c.name;
    EXPECT_LE(pump.lastWaitMs, interval) << c.name;
  }
}

struct TimeBoundCase {
  const char* name;
  SearchLimits limits;
  int initReadyAt;
  size_t polls;
  SearchOutcome outcome;
};

class SearchTimeBoundTest : public SearchTest,
                            public ::testing::WithParamInterface<TimeBoundCase> {};

TEST_P(SearchTimeBoundTest, GivesUpOnlyOnceTheBoundHasPassedSinceTheStart) {
  const TimeBoundCase& c = GetParam();
  KelWrapper bounded(bus.Api(), pump, c.limits);
  bus.initReadyAt = c.initReadyAt;
  bus.states.assign(10, 0);
  bus.states.push_back(kZvntStateConnected);
  bus.axesTables = {AxesAnswering({0})};
  const uint64_t start = pump.now;

  EXPECT_EQ(bounded.SearchBus(ComPort{1}, bar), c.outcome == SearchOutcome::Found);
  EXPECT_EQ(bounded.LastOutcome(), c.outcome);
  EXPECT_EQ(bus.initCalls.size(), c.polls);
  EXPECT_EQ(pump.lastWaitMs, c.limits.pollIntervalMs);
  EXPECT_FALSE(bar.visible);
  if (c.outcome == SearchOutcome::TimedOut) {
    EXPECT_GE(pump.now - start, c.limits.timeoutMs);
    EXPECT_LT(pump.now - start - c.limits.pollIntervalMs, c.limits.timeoutMs);
    EXPECT_EQ(bus.calls, Journal{"reopen_zvnt"});
    EXPECT_EQ(bar.value, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SearchTimeBoundTest,
    ::testing::Values(TimeBoundCase{"Default",
                                    {},
                                    0,
                                    SearchLimits{}.timeoutMs / SearchLimits{}.pollIntervalMs + 1,
                                    SearchOutcome::TimedOut},
                      TimeBoundCase{"Short", {10, 100}, 0, 11, SearchOutcome::TimedOut},
                      TimeBoundCase{"ReadyAtTheBound", {10, 100}, 11, 11, SearchOutcome::Found},
                      TimeBoundCase{
                          "IntervalNotDividingBound", {7, 100}, 0, 16, SearchOutcome::TimedOut}),
    test::CaseName());

struct AbortCase {
  const char* name;
  int atDispatch;  // 1 is the one before the bus is opened
  int initReadyAt;
  Journal calls;
  size_t polls;
};

class SearchAbortTest : public SearchTest, public ::testing::WithParamInterface<AbortCase> {};

TEST_P(SearchAbortTest, EndsAtOnceWithoutAResult) {
  const AbortCase& c = GetParam();
  bus.initReadyAt = c.initReadyAt;
  bus.states = {0, kZvntStateConnected};
  bus.axesTables = {AxesAnswering({0})};
  pump.At(c.atDispatch, [&] { kel.AbortSearch(); });

  EXPECT_FALSE(Search());
  EXPECT_EQ(kel.LastOutcome(), SearchOutcome::Aborted);
  EXPECT_EQ(bus.calls, c.calls);
  EXPECT_EQ(bus.initCalls.size(), c.polls);
  EXPECT_EQ(pump.dispatches, c.atDispatch);
  EXPECT_FALSE(bar.visible);
  EXPECT_FALSE(kel.Searching());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SearchAbortTest,
    ::testing::Values(AbortCase{"BeforeOpening", 1, 0, {}, 0},
                      AbortCase{"WhilePolling", 3, 0, {"reopen_zvnt"}, 2},
                      AbortCase{"WhileShowingTheResult", 3, 2, {"reopen_zvnt", "get_axes"}, 2}),
    test::CaseName());

TEST_F(SearchTest, AnAbortDoesNotCarryOverToTheNextSearch) {
  pump.At(2, [&] { kel.AbortSearch(); });
  bus.initReadyAt = 0;
  bus.states = {0};
  EXPECT_FALSE(Search());

  bus.initReadyAt = static_cast<int>(bus.initCalls.size()) + 2;
  bus.states = {4};
  bus.axesTables = {AxesAnswering({2})};
  EXPECT_TRUE(Search());
  EXPECT_EQ(kel.LastOutcome(), SearchOutcome::Found);
}

// The search's slots: each burst of library calls that no wait separates.
class Slots {
 public:
  Slots(FakeBus& bus, FakePump& pump) : pump_(pump) {
    bus.onInit = [this] {
      if (starts.empty() || pump_.waits != lastWaits_ || pump_.ticks != lastTicks_) {
        starts.push_back(pump_.now);
        sizes.push_back(0);
      }
      ++sizes.back();
      lastWaits_ = pump_.waits;
      lastTicks_ = pump_.ticks;
    };
  }
  std::vector<uint64_t> starts;  // when each slot began
  std::vector<size_t> sizes;     // how many init calls each made

 private:
  FakePump& pump_;
  int lastWaits_ = -1;
  int lastTicks_ = -1;
};

// A library that sets up one step per call, written for a caller that asks again without a
// pause: its steps come in bursts, so that thousands of them end in seconds.
TEST(SearchBursts, ALibraryThatSetsUpOneStepPerCallConnectsWellWithinTheBounds) {
  struct Case {
    const char* name;
    int steps;
    uint32_t usPerCall;  // one init and one state query
    uint64_t withinMs;
  };
  for (const Case& c : {Case{"ThreeThousandSteps", 3000, 3, 3000},
                        Case{"ThreeThousandStepsOfSlowerCalls", 3000, 6, 3000},
                        Case{"AFullBarOfSteps", 16383, 3, 15000},
                        Case{"AFullBarOfSlowerCalls", 16383, 10, 20000},
                        // Calls that each cost more than the slot's share: at one call per slot
                        // these 3,000 steps would reach the 30 s bound.
                        Case{"ThreeThousandStepsOnASlowPC", 3000, 150, 15000}}) {
    FakeBus bus;
    FakePump pump;
    pump.usPerRead = c.usPerCall;
    FakeProgress bar;
    KelWrapper kel(bus.Api(), pump);
    bus.initReadyAt = c.steps;
    bus.states = {3};
    bus.onInit = [&] {
      if (bus.initCalls.size() == static_cast<size_t>(c.steps)) {
        bus.states = {kZvntStateConnected};
      }
    };
    bus.axesTables = {AxesAnswering({0})};
    const uint64_t start = pump.now;

    EXPECT_TRUE(kel.SearchBus(ComPort{1}, bar)) << c.name;
    EXPECT_LE(pump.now - start, c.withinMs) << c.name;
    EXPECT_EQ(kel.LastPassCount(), static_cast<uint64_t>(c.steps)) << c.name;
    EXPECT_EQ(bus.initCalls.size(), static_cast<size_t>(c.steps)) << c.name;
  }
}

// A library that sets up by itself needs one call per interval; what the bursts add is bounded by
// their share of the time, however fast its calls come back, and where calls are slow by the
// least count of calls a slot makes within a millisecond.
TEST(SearchBursts, ALibraryThatSetsUpByItselfIsAskedOnlyInItsShareOfTheTime) {
  for (const uint32_t usPerCall : {1u, 7u, 50u, 399u, 400u, 2000u}) {
    FakeBus bus;
    FakePump pump;
    pump.usPerRead = usPerCall;
    FakeProgress bar;
    const SearchLimits limits{20, 2000};
    KelWrapper kel(bus.Api(), pump, limits);
    bus.initReadyAt = 0;
    bus.states = {3};
    Slots slots(bus, pump);

    EXPECT_FALSE(kel.SearchBus(ComPort{1}, bar)) << usPerCall;
    EXPECT_EQ(kel.LastOutcome(), SearchOutcome::TimedOut) << usPerCall;

    // One slot per interval, each at most its share of the interval and one call past it.
    EXPECT_LE(slots.starts.size(), limits.timeoutMs / limits.pollIntervalMs + 1) << usPerCall;
    for (size_t i = 1; i < slots.starts.size(); ++i) {
      EXPECT_GE(slots.starts[i] - slots.starts[i - 1], limits.pollIntervalMs) << usPerCall;
    }
    const uint64_t shareUs = uint64_t{limits.pollIntervalMs} * limits.burstPerMille;
    const uint64_t leastWithinUs = 1000;
    const size_t leastCalls = std::clamp<size_t>(leastWithinUs / usPerCall, 1, 16);
    for (const size_t calls : slots.sizes) {
      EXPECT_GE(calls, leastCalls) << usPerCall;
      EXPECT_LE((calls - 1) * usPerCall, std::max(shareUs, leastWithinUs)) << usPerCall;
      if (calls > 16) {
        EXPECT_LE((calls - 1) * usPerCall, shareUs) << usPerCall;
      }
    }
    EXPECT_EQ(kel.LastPassCount(), bus.initCalls.size()) << usPerCall;
  }
}

// A clock that does not move within the slot cannot hold the window: the burst ends anyway.
TEST(SearchBursts, AClockThatStandsStillStillEndsEachBurst) {
  FakeBus bus;
  FakePump pump;
  pump.usPerRead = 0;
  FakeProgress bar;
  KelWrapper kel(bus.Api(), pump, {20, 100});
  bus.initReadyAt = 0;
  bus.states = {3};
  Slots slots(bus, pump);

  EXPECT_FALSE(kel.SearchBus(ComPort{1}, bar));
  EXPECT_EQ(kel.LastOutcome(), SearchOutcome::TimedOut);
  EXPECT_EQ(slots.sizes.size(), 6u);
}

// Each call of a slow library takes 300 ms: it is asked once per slot, the window is answered
// between its calls, and the bound is kept to within one call.
TEST(SearchBursts, ASlowLibraryIsAskedOncePerSlotAndTheWindowAnswersBetweenItsCalls) {
  FakeBus bus;
  FakePump pump;
  FakeProgress bar;
  const SearchLimits limits{20, 3000};
  KelWrapper kel(bus.Api(), pump, limits);
  bus.initReadyAt = 0;
  bus.states = {3};
  std::vector<int> dispatchesAtCall;
  bus.onInit = [&] {
    dispatchesAtCall.push_back(pump.dispatches);
    pump.Pass(300);
  };
  const uint64_t start = pump.now;

  EXPECT_FALSE(kel.SearchBus(ComPort{1}, bar));
  EXPECT_EQ(kel.LastOutcome(), SearchOutcome::TimedOut);
  ASSERT_GE(dispatchesAtCall.size(), 2u);
  for (size_t i = 1; i < dispatchesAtCall.size(); ++i) {
    EXPECT_GT(dispatchesAtCall[i], dispatchesAtCall[i - 1]) << "call " << i;
  }
  EXPECT_GE(pump.now - start, limits.timeoutMs);
  EXPECT_LT(pump.now - start, limits.timeoutMs + 300 + limits.pollIntervalMs);
}

// The bound and the abort hold between bursts as between single polls.
TEST(SearchBursts, TheBoundAndAnAbortEndAStepPerCallSetUp) {
  struct Case {
    const char* name;
    int abortAtDispatch;  // 0: none
    SearchOutcome outcome;
  };
  for (const Case& c : {Case{"Bound", 0, SearchOutcome::TimedOut},
                        Case{"Abort", 10, SearchOutcome::Aborted}}) {
    FakeBus bus;
    FakePump pump;
    pump.usPerRead = 10;
    FakeProgress bar;
    const SearchLimits limits{20, 1000};
    KelWrapper kel(bus.Api(), pump, limits);
    bus.initReadyAt = 1000000;
    bus.states = {3};
    if (c.abortAtDispatch != 0) {
      pump.At(c.abortAtDispatch, [&] { kel.AbortSearch(); });
    }
    Slots slots(bus, pump);
    const uint64_t start = pump.now;

    EXPECT_FALSE(kel.SearchBus(ComPort{1}, bar)) << c.name;
    EXPECT_EQ(kel.LastOutcome(), c.outcome) << c.name;
    EXPECT_EQ(bus.calls, Journal{"reopen_zvnt"}) << c.name;
    if (c.abortAtDispatch != 0) {
      // The dispatch before the bus is opened, then one per slot.
      EXPECT_EQ(slots.sizes.size(), static_cast<size_t>(c.abortAtDispatch - 1)) << c.name;
    } else {
      EXPECT_GE(pump.now - start, limits.timeoutMs) << c.name;
      EXPECT_LT(pump.now - start, limits.timeoutMs + limits.pollIntervalMs) << c.name;
    }
  }
}

// While the system runs a loop of its own on the window's thread (a window dragged by its
// caption), the search's loop does not run: the tick polls in its place and watches the bound,
// and what it found is acted on once the system's loop lets go.
TEST(SearchModalLoop, TheTickPollsAndKeepsTheBoundWhileTheSearchsLoopCannotRun) {
  struct Case {
    const char* name;
    uint64_t readyAfterMs;  // a library that sets up by itself; 0: never
    uint64_t loopFromDispatch;
    uint64_t loopMs;
    SearchOutcome outcome;
  };
  const SearchLimits limits{20, 1000};
  for (const Case& c : {Case{"SetUpEndsInTheLoop", 300, 2, 2000, SearchOutcome::Found},
                        Case{"BoundPassesInTheLoop", 0, 2, 3000, SearchOutcome::TimedOut},
                        Case{"SetUpEndsInALaterLoop", 700, 20, 500, SearchOutcome::Found}}) {
    FakeBus bus;
    FakePump pump;
    FakeProgress bar;
    KelWrapper kel(bus.Api(), pump, limits);
    bus.initReadyAt = 0;
    bus.states = {3, kZvntStateConnected};
    bus.axesTables = {AxesAnswering({0})};
    const uint64_t start = pump.now;
    uint64_t loopEnd = 0;
    pump.At(static_cast<int>(c.loopFromDispatch), [&] {
      pump.RunModalLoop(c.loopMs);
      loopEnd = pump.now;
    });
    uint64_t lastCallAt = 0;
    uint64_t readyCallAt = 0;
    bus.onInit = [&] {
      lastCallAt = pump.now;
      if (c.readyAfterMs != 0 && pump.now - start >= c.readyAfterMs && readyCallAt == 0) {
        readyCallAt = pump.now;
        bus.initReadyAt = static_cast<int>(bus.initCalls.size());
      }
    };
    Journal callsWhenTheLoopEnded;
    bus.onCall = [&](const std::string&) {
      if (loopEnd == 0) {
        callsWhenTheLoopEnded = bus.calls;
      }
    };

    EXPECT_EQ(kel.SearchBus(ComPort{1}, bar), c.outcome == SearchOutcome::Found) << c.name;
    EXPECT_EQ(kel.LastOutcome(), c.outcome) << c.name;
    ASSERT_NE(loopEnd, 0u) << c.name;
    EXPECT_GT(pump.ticks, 0) << c.name;
    EXPECT_FALSE(pump.tickSet) << c.name << ": the tick outlives the search";
    if (c.outcome == SearchOutcome::Found) {
      // Seen within a poll interval of its end, inside the loop, and the axes asked for after it.
      EXPECT_LT(readyCallAt - start, c.readyAfterMs + limits.pollIntervalMs + 1) << c.name;
      EXPECT_LT(readyCallAt, loopEnd) << c.name;
      EXPECT_EQ(callsWhenTheLoopEnded, Journal{"reopen_zvnt"}) << c.name;
      EXPECT_EQ(bus.calls, (Journal{"reopen_zvnt", "get_axes"})) << c.name;
    } else {
      EXPECT_LT(lastCallAt - start, limits.timeoutMs) << c.name;
      EXPECT_GE(lastCallAt - start, limits.timeoutMs - limits.pollIntervalMs) << c.name;
      EXPECT_EQ(bus.calls, Journal{"reopen_zvnt"}) << c.name;
    }
  }
}

// A library that dispatches window events inside its calls can bring the tick in the middle of
// a slot: the library is not called again from inside itself.
TEST(SearchModalLoop, ATickInsideALibraryCallDoesNotCallTheLibraryAgain) {
  FakeBus bus;
  FakePump pump;
  FakeProgress bar;
  KelWrapper kel(bus.Api(), pump, {20, 500});
  bus.initReadyAt = 0;
  bus.states = {3};
  int depth = 0;
  int deepest = 0;
  bus.onInit = [&] {
    deepest = std::max(deepest, ++depth);
    pump.RunModalLoop(45);
    --depth;
  };

  EXPECT_FALSE(kel.SearchBus(ComPort{1}, bar));
  EXPECT_EQ(kel.LastOutcome(), SearchOutcome::TimedOut);
  EXPECT_GT(pump.ticks, 0);
  EXPECT_EQ(deepest, 1);
}

TEST_F(SearchTest, TheTickIsSetOnlyWhileTheLibraryIsPolled) {
  std::vector<bool> tickSetAt;
  pump.At(1, [&] { tickSetAt.push_back(pump.tickSet); });
  pump.At(2, [&] { tickSetAt.push_back(pump.tickSet); });
  bus.initReadyAt = 2;
  bus.axesTables = {AxesAnswering({0})};
  EXPECT_TRUE(Search());
  EXPECT_EQ(tickSetAt, (std::vector<bool>{false, true}));
  EXPECT_FALSE(pump.tickSet);
}

TEST_F(SearchTest, CloseBusBreaksTheConnection) {
  kel.CloseBus();
  EXPECT_EQ(bus.calls, Journal{"close_zvnt_brk"});
}

TEST_F(SearchTest, TheLibraryHearsOneCloseForEachConnection) {
  bus.axesTables = {AxesAnswering({0})};
  kel.CloseBus();
  kel.CloseBus();
  Search();
  kel.CloseBus();
  kel.CloseBus();
  kel.CloseBus();
  Search();
  kel.CloseBus();
  EXPECT_EQ(bus.calls, (Journal{"close_zvnt_brk", "reopen_zvnt", "get_axes", "close_zvnt_brk",
                                "reopen_zvnt", "get_axes", "close_zvnt_brk"}));
}

}  // namespace
}  // namespace quorvel
