// Why a search failed, from the library's state and from looking at the port once the library
// has let it go: a fake port list whose opens answer in turn and take the test clock's time.
#include "bus/search_failure.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/case_name.h"
#include "unit/fakes/fake_bus.h"
#include "unit/fakes/fake_progress.h"
#include "unit/fakes/fake_pump.h"
#include "unit/fakes/fake_serial_ports.h"

namespace quorvel {
namespace {

const PortCheck kOpens{};
const PortCheck kHeld{PortAccess::InUse, 5, {}};
const PortCheck kRemoved{PortAccess::Missing, 1617, {}};

// Held for `looks` looks, free at the next.
std::vector<PortCheck> HeldFor(size_t looks) {
  std::vector<PortCheck> opens(looks, kHeld);
  opens.push_back(kOpens);
  return opens;
}

struct DiagnosisCase {
  const char* name;
  std::vector<int32_t> states;    // the library's state after its set-up
  std::vector<PortCheck> opens;   // what each look at the port finds
  uint64_t openTakesMs;           // how long each open takes to come back
  bool listed;                    // the system listed the port when the search began
  int removedAtRead;              // the read of the port list from which the port is gone
  SearchReason expected;
  int looks;                      // how often the port was opened
};

void PrintTo(const DiagnosisCase& c, std::ostream* os) { *os << c.name; }

class DiagnosisTest : public ::testing::TestWithParam<DiagnosisCase> {
 protected:
  test::FakeBus bus_;
  test::FakePump pump_;
  test::FakeSerialPorts ports_;
};

TEST_P(DiagnosisTest, TellsWhyFromTheLibraryAndThePort) {
  const DiagnosisCase& c = GetParam();
  bus_.states = c.states;
  if (c.states == std::vector<int32_t>{0}) {
    bus_.initReadyAt = 0;  // never ready: the search runs into its bound
  }
  KelWrapper kel(bus_.Api(), pump_);
  test::FakeProgress progress;
  ASSERT_FALSE(kel.SearchBus(ComPort{5}, progress));
  kel.CloseBus();
  bus_.calls.clear();
  ports_.journal = &bus_.calls;
  ports_.opens = c.opens;
  ports_.clock = &pump_.now;
  ports_.openTakesMs = c.openTakesMs;
  ports_.present = {{5, L""}};
  ports_.removedAtRead = c.removedAtRead;
  const uint64_t start = pump_.now;

  EXPECT_EQ(DiagnoseSearch(kel, &ports_, ComPort{5}, c.listed, pump_), c.expected);
  EXPECT_EQ(bus_.calls, test::Journal(static_cast<size_t>(c.looks), "try_open COM5"));
  // The look's bound: the opens' three seconds, whatever the re-looks.
  EXPECT_LE(pump_.now - start, 3000u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DiagnosisTest,
    ::testing::Values(
        DiagnosisCase{"FreeAtOnce", {2}, {kOpens}, 0, true, 0, {SearchFailure::NoBus}, 1},
        // The library lets the port go on its own thread a moment after its close returned.
        DiagnosisCase{"LetGoLateThenFree", {2}, HeldFor(3), 0, true, 0,
                      {SearchFailure::NoBus}, 4},
        // The last look, at the second: free then.
        DiagnosisCase{"LetGoJustInTime", {2}, HeldFor(20), 0, false, 0, {SearchFailure::NoBus},
                      21},
        DiagnosisCase{"StillHeldAfterASecond", {2}, {kHeld}, 0, true, 0,
                      {SearchFailure::PortInUse}, 21},
        // Each look takes 400 ms: the re-looks end at the second all the same.
        DiagnosisCase{"HeldAndSlowToSaySo", {2}, {kHeld}, 400, false, 0,
                      {SearchFailure::PortInUse}, 3},
        DiagnosisCase{"OpenFailsAsARemovedDevice", {2}, {kRemoved}, 0, true, 0,
                      {SearchFailure::NoSuchPort}, 1},
        // Gone from the system's list while the search ran: not opened at all.
        DiagnosisCase{"GoneFromTheListDuringTheSearch", {2}, {kHeld}, 0, true, 1,
                      {SearchFailure::NoSuchPort}, 0},
        // The driver still answers "in use" while the device goes; the list tells.
        DiagnosisCase{"GoneFromTheListDuringTheLook", {2}, {kHeld}, 0, true, 2,
                      {SearchFailure::NoSuchPort}, 21},
        // Never in the list (a port the system does not list): the open alone tells.
        DiagnosisCase{"NeverListedButHeld", {2}, {kHeld}, 0, false, 1, {SearchFailure::PortInUse},
                      21},
        DiagnosisCase{"OtherError", {2},
                      {{PortAccess::Failed, 31, L"A device attached to the system is not functioning"}},
                      0, true, 0,
                      {SearchFailure::PortError, 31,
                       L"A device attached to the system is not functioning"},
                      1},
        DiagnosisCase{"SlowOpenComesInTime", {2}, {kOpens}, 2990, true, 0, {SearchFailure::NoBus},
                      1},
        // A Bluetooth port connecting first: the look gives up at its bound.
        DiagnosisCase{"OpenNeverComesBack", {2}, {kOpens}, 60000, true, 0,
                      {SearchFailure::PortNoAnswer}, 1},
        DiagnosisCase{"TimedOutAndFree", {0}, {kOpens}, 0, true, 0, {SearchFailure::TimedOut}, 1},
        DiagnosisCase{"TimedOutAndHeld", {0}, {kHeld}, 0, true, 0, {SearchFailure::PortInUse},
                      21},
        // The bus was there: the port is not looked at.
        DiagnosisCase{"ConnectedWithoutAxes", {4}, {kHeld}, 0, true, 0, {SearchFailure::NoAxis},
                      0}),
    test::CaseName());

TEST(Diagnosis, WithoutAPortListTheLibrarysAnswerStands) {
  test::FakeBus bus;
  bus.states = {2};
  test::FakePump pump;
  KelWrapper kel(bus.Api(), pump);
  test::FakeProgress progress;
  kel.SearchBus(ComPort{5}, progress);
  EXPECT_EQ(DiagnoseSearch(kel, nullptr, ComPort{5}, true, pump).failure, SearchFailure::NoBus);
  test::FakeSerialPorts ports;
  ports.access = PortAccess::InUse;
  EXPECT_EQ(DiagnoseSearch(kel, &ports, ComPort{}, true, pump).failure, SearchFailure::NoBus);
}

// The window answers while an open takes its time: every wait is a short one between dispatches.
TEST(LookAtPort, AnswersTheWindowEvery10MsWhileTheOpenTakesItsTime) {
  test::FakePump pump;
  test::FakeSerialPorts ports;
  ports.clock = &pump.now;
  ports.openTakesMs = 60000;
  const PortCheck check = LookAtPort(ports, 5, pump);
  EXPECT_EQ(check.access, PortAccess::NoAnswer);
  EXPECT_EQ(pump.dispatches, pump.waits);
  EXPECT_EQ(pump.waits, 300);
  EXPECT_LE(pump.lastWaitMs, 10u);
}

// The open on a thread of its own: asked until it comes back; dropped, it ends on its own.
TEST(OpenOnThread, AnswersOnceTheOpenHasComeBackAndMayBeDroppedBefore) {
  // Shared with the threads, which may outlive the test's wait for them.
  struct Gate {
    std::mutex mutex;
    std::condition_variable released;
    bool go = false;
    std::atomic<int> ended = 0;
  };
  const auto gate = std::make_shared<Gate>();
  const auto slowOpen = [gate] {
    std::unique_lock lock(gate->mutex);
    gate->released.wait(lock, [&] { return gate->go; });
    ++gate->ended;
    return PortCheck{PortAccess::InUse, 5, L"held"};
  };
  std::unique_ptr<PendingOpen> kept = OpenOnThread(slowOpen);
  std::unique_ptr<PendingOpen> dropped = OpenOnThread(slowOpen);
  EXPECT_EQ(kept->Result(), std::nullopt);
  dropped.reset();
  {
    const std::lock_guard lock(gate->mutex);
    gate->go = true;
  }
  gate->released.notify_all();
  std::optional<PortCheck> check;
  while (!(check = kept->Result())) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(*check, (PortCheck{PortAccess::InUse, 5, L"held"}));
  while (gate->ended < 2) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// What each reason's texts say beside the port: the same two values for the window's text and
// quorvelc's message.
struct DetailsCase {
  const char* name;
  SearchReason reason;
  std::array<std::wstring, 2> expected;
};

void PrintTo(const DetailsCase& c, std::ostream* os) { *os << c.name; }

class DetailsTest : public ::testing::TestWithParam<DetailsCase> {};

TEST_P(DetailsTest, GivesEachReasonItsOwnValues) {
  EXPECT_EQ(SearchFailureDetails(GetParam().reason, 45000, 3000, L"B", L"#0301"),
            GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DetailsTest,
    ::testing::Values(
        DetailsCase{"NoSuchPort", {SearchFailure::NoSuchPort}, {}},
        DetailsCase{"NoAxis", {SearchFailure::NoAxis}, {}},
        DetailsCase{"TimedOut", {SearchFailure::TimedOut}, {L"45", L""}},
        DetailsCase{"PortError", {SearchFailure::PortError, 121, L"timeout"}, {L"121", L"timeout"}},
        DetailsCase{"PortNoAnswer", {SearchFailure::PortNoAnswer}, {L"3", L""}},
        DetailsCase{"QueryRefused", SearchReason::OnAxis(SearchFailure::QueryRefused, 11),
                    {L"B", L"#0301"}},
        DetailsCase{"ReadBackFailed", SearchReason::OnAxis(SearchFailure::ReadBackFailed, 11),
                    {L"B", L""}},
        DetailsCase{"AxisWindowFailed", {SearchFailure::AxisWindowFailed}, {}}),
    test::CaseName());

TEST(SearchFailureTable, EveryReasonHasAWordOfItsOwn) {
  std::set<std::string> words;
  for (const SearchFailureRow& row : kSearchFailures) {
    EXPECT_EQ(&SearchFailureRowOf(row.failure), &row);
    EXPECT_TRUE(words.insert(row.word).second) << row.word;
  }
  // A value outside the reasons is the library's own failure, as it has always been said.
  EXPECT_STREQ(SearchFailureWord(static_cast<SearchFailure>(99)), "no-bus");
}

}  // namespace
}  // namespace quorvel
