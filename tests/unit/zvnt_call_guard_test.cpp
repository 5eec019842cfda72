#include "bus/zvnt_call_guard.h"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace quorvel {
namespace {

// What the library saw: each call with the export the guard named while it ran.
struct Seen {
  std::vector<std::string> calls;
  std::function<void()> during;  // runs inside the next library call
};
Seen seen;

void Enter(const std::string& call) {
  const char* inFlight = ZvntCallGuard::Active()->InFlight();
  seen.calls.push_back(call + " in " + (inFlight ? inFlight : "nothing"));
  if (auto during = std::exchange(seen.during, nullptr)) {
    during();
  }
}

int32_t ZVNT_CALL Reopen() {
  Enter("reopen");
  return 7;
}
int32_t ZVNT_CALL Close() {
  Enter("close");
  return 1;
}
int32_t ZVNT_CALL Read(int32_t axis, int32_t address, int32_t* value) {
  Enter("read " + std::to_string(axis) + " " + std::to_string(address));
  *value = 42;
  return 1;
}
int32_t ZVNT_CALL Form1(const char* command, int32_t axis, int32_t, int32_t, uint8_t* buffer,
                        int32_t* status) {
  Enter(std::string("form1 ") + command + " " + std::to_string(axis));
  buffer[0] = 5;
  *status = 3;
  return -1;
}

// Stands for an exception that leaves the library and that something above it swallows: the
// guard sees its call never come back.
struct Swallowed {};

class ZvntCallGuardTest : public ::testing::Test {
 protected:
  ZvntCallGuardTest() {
    seen = {};
    real_.reopen_zvnt = Reopen;
    real_.close_zvnt_brk = Close;
    real_.read_svmem = Read;
    real_.memcmd_form1 = Form1;
  }

  // A call in which the library raises an exception that does not come back out of it.
  void AbandonRead(ZvntCallGuard& guard, uint32_t code) {
    seen.during = [&guard, code] {
      guard.NoteException(code);
      throw Swallowed{};
    };
    int32_t value = 0;
    EXPECT_THROW(guard.Api().read_svmem(1, 9, &value), Swallowed);
  }

  ZvntApi real_;
};

TEST_F(ZvntCallGuardTest, PassesArgumentsAndResultsAndNamesTheExportInFlight) {
  ZvntCallGuard guard(real_);
  EXPECT_EQ(guard.Api().reopen_zvnt(), 7);
  int32_t value = 0;
  EXPECT_EQ(guard.Api().read_svmem(3, 12, &value), 1);
  EXPECT_EQ(value, 42);
  uint8_t buffer[5] = {};
  int32_t status = 0;
  EXPECT_EQ(guard.Api().memcmd_form1("Q1", 3, 0, 0, buffer, &status), -1);
  EXPECT_EQ(buffer[0], 5);
  EXPECT_EQ(status, 3);
  EXPECT_EQ(seen.calls,
            (std::vector<std::string>{"reopen in _reopen_zvnt@0", "read 3 12 in _read_svmem@12",
                                      "form1 Q1 3 in _memcmd_form1@24"}));
  EXPECT_EQ(guard.InFlight(), nullptr);
}

TEST_F(ZvntCallGuardTest, AnExceptionIsNotedOnlyWhileACallIsInFlight) {
  ZvntCallGuard guard(real_);
  EXPECT_FALSE(guard.NoteException(0xC0000005));
  EXPECT_FALSE(guard.PendingFault());

  std::optional<ZvntFault> during;
  seen.during = [&] {
    EXPECT_TRUE(guard.NoteException(0xC0000005));
    during = guard.PendingFault();
  };
  guard.Api().reopen_zvnt();
  ASSERT_TRUE(during);
  EXPECT_STREQ(during->exportName, "_reopen_zvnt@0");
  EXPECT_EQ(during->code, 0xC0000005u);
  // The call came back: the library handled its own exception, and nothing is pending.
  EXPECT_FALSE(guard.PendingFault());
  EXPECT_FALSE(guard.Stopped());
  EXPECT_EQ(guard.Api().reopen_zvnt(), 7);
}

// Every kind a library may raise and handle itself: a first-chance exception it catches is no
// fault, whatever its code.
TEST_F(ZvntCallGuardTest, AnyExceptionTheLibraryHandlesItselfLeavesNothingPending) {
  ZvntCallGuard guard(real_);
  for (const uint32_t code : {0x20474343u, 0xE06D7363u, 0x80000003u, 0xC00000FDu, 0x40010006u}) {
    seen.during = [&guard, code] { EXPECT_TRUE(guard.NoteException(code)); };
    EXPECT_EQ(guard.Api().reopen_zvnt(), 7) << std::hex << code;
    EXPECT_FALSE(guard.PendingFault()) << std::hex << code;
  }
  EXPECT_FALSE(guard.Stopped());
}

// An exception that leaves the export as a C++ exception is the library failing: reported at
// once with the export and the latest exception raised in the call (the one the library handled
// before says nothing), and no later call reaches the library.
TEST_F(ZvntCallGuardTest, AnExceptionLeavingTheExportIsReportedAtOnceWithTheLatestCode) {
  struct Case {
    std::vector<uint32_t> noted;  // as the platform saw them, in order
    uint32_t reported;
  };
  const Case cases[] = {
      {{}, kGccThrowCode},  // no platform saw it: what g++ code raises
      {{0x20474343u}, 0x20474343u},
      {{0xE06D7363u}, 0xE06D7363u},
      {{0x40010006u, 0xC0000005u}, 0xC0000005u},
      {{0xC0000005u, 0x80000003u}, 0x80000003u},
  };
  for (const Case& c : cases) {
    seen = {};
    ZvntCallGuard guard(real_);
    std::vector<std::string> reports;
    guard.SetAbandonedCallHandler([&](const ZvntFault& fault) {
      reports.push_back(std::string(fault.exportName) + " " + std::to_string(fault.code) +
                        (guard.Stopped() ? " stopped" : ""));
    });
    seen.during = [&guard, &c] {
      for (const uint32_t code : c.noted) {
        guard.NoteException(code);
      }
      throw Swallowed{};
    };
    int32_t value = 0;
    EXPECT_THROW(guard.Api().read_svmem(1, 9, &value), Swallowed);
    EXPECT_EQ(reports, (std::vector<std::string>{"_read_svmem@12 " + std::to_string(c.reported) +
                                                 " stopped"}));
    EXPECT_EQ(guard.Api().reopen_zvnt(), 0);
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_EQ(seen.calls, (std::vector<std::string>{"read 1 9 in _read_svmem@12"}));
  }
}

// The system around a window callback may swallow the exception: the call never comes back, and
// the next one finds it so.
TEST_F(ZvntCallGuardTest, ACallThatNeverCameBackIsReportedAtTheNextCallWhichIsNotMade) {
  ZvntCallGuard guard(real_);
  std::vector<std::string> reports;
  guard.SetAbandonedCallHandler([&](const ZvntFault& fault) {
    reports.push_back(std::string(fault.exportName) + " " + std::to_string(fault.code));
  });
  // The call stays where it is on a thread of its own until the end of the test.
  std::promise<void> noted;
  std::promise<void> release;
  seen.during = [&guard, &noted, &release] {
    guard.NoteException(0xC000001D);
    noted.set_value();
    release.get_future().wait();
  };
  std::thread abandoned([&guard] {
    int32_t value = 0;
    guard.Api().read_svmem(1, 9, &value);
  });
  noted.get_future().wait();
  ASSERT_TRUE(guard.PendingFault());
  EXPECT_STREQ(guard.PendingFault()->exportName, "_read_svmem@12");
  EXPECT_TRUE(reports.empty());

  EXPECT_EQ(guard.Api().reopen_zvnt(), 0);
  EXPECT_EQ(guard.Api().close_zvnt_brk(), 0);
  EXPECT_EQ(reports, (std::vector<std::string>{"_read_svmem@12 3221225501"}));
  EXPECT_TRUE(guard.Stopped());
  release.set_value();
  abandoned.join();
  EXPECT_EQ(seen.calls, (std::vector<std::string>{"read 1 9 in _read_svmem@12"}));
}

TEST_F(ZvntCallGuardTest, AStoppedGuardRefusesEveryCallWithoutReachingTheLibrary) {
  ZvntCallGuard guard(real_);
  guard.Stop();
  int32_t value = -3;
  EXPECT_EQ(guard.Api().read_svmem(1, 9, &value), 0);
  EXPECT_EQ(value, -3);
  EXPECT_EQ(guard.Api().reopen_zvnt(), 0);
  EXPECT_TRUE(seen.calls.empty());
}

TEST_F(ZvntCallGuardTest, TheCloseAfterAFaultIsMadeUnlessTheCloseItselfFailed) {
  {
    ZvntCallGuard guard(real_);
    AbandonRead(guard, 0xC0000005);
    guard.Stop();
    EXPECT_TRUE(guard.CloseIsSafe());
    guard.CloseAfterFault();
    ASSERT_EQ(seen.calls.size(), 2u);
    EXPECT_EQ(seen.calls.back().rfind("close in ", 0), 0u);
  }
  ZvntCallGuard guard(real_);
  seen.during = [&guard] {
    guard.NoteException(0xC0000005);
    throw Swallowed{};
  };
  EXPECT_THROW(guard.Api().close_zvnt_brk(), Swallowed);
  EXPECT_FALSE(guard.CloseIsSafe());
}

TEST_F(ZvntCallGuardTest, TheAfterCallStepRunsOnceAfterEveryCallThatReachedTheLibrary) {
  ZvntCallGuard guard(real_);
  std::vector<std::string> steps;
  guard.SetAfterCall([&] {
    steps.push_back(std::string("after, in ") + (guard.InFlight() ? guard.InFlight() : "nothing"));
  });
  seen.during = [&] { steps.emplace_back("during"); };
  guard.Api().reopen_zvnt();
  guard.Api().close_zvnt_brk();
  guard.Stop();
  guard.Api().reopen_zvnt();
  EXPECT_EQ(steps, (std::vector<std::string>{"during", "after, in nothing", "after, in nothing"}));
}

TEST_F(ZvntCallGuardTest, OnlyOneGuardAtATime) {
  ZvntCallGuard guard(real_);
  EXPECT_THROW(ZvntCallGuard second(real_), std::logic_error);
  EXPECT_EQ(ZvntCallGuard::Active(), &guard);
}

}  // namespace
}  // namespace quorvel
