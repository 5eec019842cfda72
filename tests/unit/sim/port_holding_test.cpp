#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "case_name.h"
#include "sim_fixture.h"

namespace zvntsim::testing {
namespace {

using namespace std::chrono_literals;

constexpr int kCom1 = 0;
constexpr int kCom4 = 3;

std::string withQuick(const char* lines) { return std::string(kQuickConfig) + lines; }

int32_t init(SimHarness& h, const char* port) {
  int32_t searchTable[17] = {};
  return h.sim->initZvntConfig(port, 20, 3, 0, 0, searchTable);
}

TEST(PortHolding, WithoutTheLineNoPortIsOpened) {
  SimHarness h(kQuickConfig);
  EXPECT_EQ(h.search("COM1"), 4);
  h.sim->closeZvntBrk();
  EXPECT_TRUE(h.ports.opened.empty());
  EXPECT_EQ(h.logLines().back(), "_close_zvnt_brk@0 -> 1");
}

TEST(PortHolding, TheSetUpOpensThePortOnceAndHoldsItUntilTheClose) {
  SimHarness h("setup 3 passes\nlog calls.log\nopen-port\n");
  h.sim->reopenZvnt();
  EXPECT_TRUE(h.ports.held.empty()) << "the reopen alone opens nothing";
  EXPECT_EQ(init(h, "COM1"), 0);
  EXPECT_EQ(h.ports.held, std::set<int>{kCom1});
  EXPECT_EQ(init(h, "COM1"), 0);
  EXPECT_EQ(init(h, "COM1"), 1);
  EXPECT_EQ(h.sim->getZvntState(), 4);
  EXPECT_EQ(q1(*h.sim, 0), 1);
  EXPECT_EQ(h.ports.opened, std::vector<int>{kCom1});
  EXPECT_EQ(h.ports.held, std::set<int>{kCom1});
  EXPECT_EQ(h.sim->closeZvntBrk(), 1);
  EXPECT_TRUE(h.ports.held.empty());
  EXPECT_EQ(h.sim->closeZvntBrk(), 1) << "a second close has nothing left to let go";
  const std::vector<std::string> expected{
      "_reopen_zvnt@0 -> 1",
      "_init_zvnt_config@24 \"COM1\" 20 3 0 0 -> 0 port-opened",
      "_init_zvnt_config@24 \"COM1\" 20 3 0 0 -> 0",
      "_init_zvnt_config@24 \"COM1\" 20 3 0 0 -> 1",
      "_get_zvnt_state@0 -> 4",
      "_memcmd_form1@24 \"Q1\" 0 0 0 -> 1",
      "_close_zvnt_brk@0 -> 1 port-released",
      "_close_zvnt_brk@0 -> 1",
  };
  const auto lines = h.logLines();
  EXPECT_EQ(std::vector<std::string>(lines.end() - static_cast<long>(expected.size()), lines.end()),
            expected);
}

TEST(PortHolding, AnUnconnectedPortIsHeldAsWellUntilTheClose) {
  SimHarness h(withQuick("open-port\n"));
  EXPECT_EQ(h.search("COM4"), 2);
  EXPECT_EQ(h.ports.held, std::set<int>{kCom4});
  h.sim->closeZvntBrk();
  EXPECT_TRUE(h.ports.held.empty());
}

TEST(PortHolding, APortTextThatNamesNoPortOpensNothing) {
  SimHarness h(withQuick("open-port\n"));
  EXPECT_EQ(h.search("LPT1"), 2);
  EXPECT_TRUE(h.ports.opened.empty());
}

struct OpenFailureCase {
  const char* name;
  bool missing;  // else somebody else holds it
  const char* note;
};

class OpenFailure : public ::testing::TestWithParam<OpenFailureCase> {};

TEST_P(OpenFailure, EndsTheSetUpAtOnceWithState2) {
  SimHarness h(withQuick("setup 5 passes\nopen-port\n"));
  if (GetParam().missing) {
    h.ports.missing.insert(kCom1);
  } else {
    h.ports.held.insert(kCom1);
  }
  h.sim->reopenZvnt();
  EXPECT_EQ(init(h, "COM1"), 0);
  EXPECT_EQ(h.sim->getZvntState(), 2);
  EXPECT_EQ(h.logLines()[h.logLines().size() - 2],
            std::string("_init_zvnt_config@24 \"COM1\" 20 3 0 0 -> 0 ") + GetParam().note);
  EXPECT_EQ(init(h, "COM1"), 0) << "later polls keep the result";
  EXPECT_EQ(h.sim->getZvntState(), 2);
  EXPECT_TRUE(h.ports.opened.empty());
  EXPECT_EQ(q1(*h.sim, 0), 0);
  EXPECT_EQ(h.sim->closeZvntBrk(), 1);
  EXPECT_EQ(h.logLines().back(), "_close_zvnt_brk@0 -> 1");
}

INSTANTIATE_TEST_SUITE_P(Causes, OpenFailure,
                         ::testing::Values(OpenFailureCase{"NoSuchPort", true, "open-failed=2"},
                                           OpenFailureCase{"HeldByAnother", false,
                                                           "open-failed=5"}),
                         CaseName{});

TEST(PortHolding, AReopenWithoutACloseLetsThePortGoAtOnce) {
  SimHarness h(withQuick("release-port 300 ms\n"));
  EXPECT_EQ(h.search("COM4"), 2);
  EXPECT_EQ(h.ports.held, std::set<int>{kCom4});
  EXPECT_EQ(h.search("COM4"), 2) << "the port it held itself does not stand in its way";
  EXPECT_EQ(h.search("COM1"), 4);
  EXPECT_EQ(h.ports.opened, (std::vector<int>{kCom4, kCom4, kCom1}));
  EXPECT_EQ(h.ports.held, std::set<int>{kCom1});
  EXPECT_TRUE(h.ports.waiting.empty());
  const auto lines = h.logLines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "_reopen_zvnt@0 -> 1 port-released"), 2);
}

TEST(PortHolding, ALateReleaseHoldsThePortAfterTheCloseAgainstTheNextSearch) {
  SimHarness h(withQuick("release-port 300 ms\n"));
  EXPECT_EQ(h.search("COM1"), 4);
  EXPECT_EQ(h.sim->closeZvntBrk(), 1);
  EXPECT_EQ(h.logLines().back(), "_close_zvnt_brk@0 -> 1 port-release-in=300ms");
  EXPECT_EQ(h.ports.held, std::set<int>{kCom1});
  ASSERT_EQ(h.ports.waiting.size(), 1u);
  EXPECT_EQ(h.ports.waiting[0].second.delay, 300ms);
  EXPECT_FALSE(h.ports.waiting[0].second.crash);

  EXPECT_EQ(h.search("COM1"), 2) << "the next search finds the port held, as another program";
  EXPECT_EQ(h.ports.held, std::set<int>{kCom1});

  const auto done = h.ports.runLateReleases();
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].note, "COM1 let go 300 ms after the close");
  EXPECT_TRUE(h.ports.held.empty());
  EXPECT_EQ(h.search("COM1"), 4);
}

TEST(PortHolding, TheReleaseThreadCanBeToldToCrash) {
  SimHarness h(withQuick("release-port 50 ms\ncrash release-thread as stack-overflow\n"));
  EXPECT_EQ(h.search("COM1"), 4);
  h.sim->closeZvntBrk();
  ASSERT_EQ(h.ports.waiting.size(), 1u);
  const LateRelease& release = h.ports.waiting[0].second;
  EXPECT_EQ(release.crash, ExceptionKind::StackOverflow);
  EXPECT_EQ(release.note, "release thread of COM1 raises stack-overflow 50 ms after the close");
  EXPECT_FALSE(h.sim->takeCrash()) << "the close itself returns";
}

TEST(PortHolding, ACloseThatCrashesOrIsRefusedKeepsThePort) {
  for (const char* fault : {"crash _close_zvnt_brk@0\n", "refuse _close_zvnt_brk@0\n"}) {
    SimHarness h(withQuick("open-port\n") + fault);
    EXPECT_EQ(h.search("COM1"), 4);
    h.sim->closeZvntBrk();
    EXPECT_EQ(h.ports.held, std::set<int>{kCom1}) << fault;
    EXPECT_TRUE(h.ports.waiting.empty()) << fault;
  }
}

struct CrashKindCase {
  const char* name;
  const char* line;
  ExceptionKind kind;
  const char* logged;
};

class CrashKind : public ::testing::TestWithParam<CrashKindCase> {};

TEST_P(CrashKind, IsLoggedBeforeAndToldToTheLibrary) {
  SimHarness h(withQuick(GetParam().line));
  EXPECT_EQ(h.search("COM1"), 4);
  EXPECT_EQ(h.sim->loadParam(0), 0);
  EXPECT_EQ(h.logLines().back(), GetParam().logged);
  EXPECT_EQ(h.sim->takeCrash(), GetParam().kind);
  EXPECT_FALSE(h.sim->takeCrash());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, CrashKind,
    ::testing::Values(
        CrashKindCase{"Default", "crash _load_param@4\n", ExceptionKind::AccessViolation,
                      "_load_param@4 0 -> crash"},
        CrashKindCase{"AccessViolation", "crash _load_param@4 as access-violation\n",
                      ExceptionKind::AccessViolation, "_load_param@4 0 -> crash"},
        CrashKindCase{"CppException", "crash _load_param@4 call 1 as cpp-exception\n",
                      ExceptionKind::CppException, "_load_param@4 0 -> crash cpp-exception"},
        CrashKindCase{"Breakpoint", "crash _load_param@4 axis 0 as breakpoint\n",
                      ExceptionKind::Breakpoint, "_load_param@4 0 -> crash breakpoint"},
        CrashKindCase{"StackOverflow", "crash _load_param@4 as STACK-OVERFLOW\n",
                      ExceptionKind::StackOverflow, "_load_param@4 0 -> crash stack-overflow"},
        CrashKindCase{"LastMatchingLineWins",
                      "crash _load_param@4 as breakpoint\ncrash _load_param@4 call 1 as "
                      "cpp-exception\n",
                      ExceptionKind::CppException, "_load_param@4 0 -> crash cpp-exception"}),
    CaseName{});

TEST(PortHolding, EveryCrashLineApplies) {
  SimHarness h(
      withQuick("open-port\ncrash _write_svmem@12\ncrash _close_zvnt_brk@0 as breakpoint\n"));
  EXPECT_EQ(h.search("COM1"), 4);
  EXPECT_EQ(write(*h.sim, 0, 12, 5), 0);
  EXPECT_EQ(h.sim->takeCrash(), ExceptionKind::AccessViolation);
  EXPECT_EQ(h.sim->closeZvntBrk(), 0);
  EXPECT_EQ(h.sim->takeCrash(), ExceptionKind::Breakpoint);
  EXPECT_EQ(h.logLines().back(), "_close_zvnt_brk@0 -> crash breakpoint");
}

}  // namespace
}  // namespace zvntsim::testing
