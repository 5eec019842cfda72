// The search against the stand-in library under Wine: a set-up of one step per call ends in both
// programs, and the system's own loops on the window's thread (a window dragged by its caption,
// its close box held down, its system menu open) neither stop the polling nor its bound.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/app_win32.h"
#include "bus/kel_wrapper.h"
#include "bus/zvnt_library.h"
#include "common/case_name.h"
#include "console_run.h"
#include "program_folder.h"
#include "windows/control_ids.h"
#include "windows/controls_win32.h"

namespace quorvel {
namespace {

using namespace control_id;
using test::Control;
using test::IsShown;
using test::ProgramRun;

// The log line of the poll at which the set-up ended connected on COM1.
constexpr const char* kSetUpEnded = "_init_zvnt_config@24 \"COM1\" 20 3 0 0 -> 1";
// A set-up of one step per call as long as the progress bar's full count (16,383 steps). A machine
// that sets QUORVEL_TIMEOUT_SCALE (the emulated 32-bit PC, about ten times slower) makes as many
// times fewer calls in the search's share of each interval, and gets as many times fewer steps.
std::string FullBarOfSteps() {
  return "setup " + std::to_string(16383 / test::ScaledTimeout(1)) + " passes\n";
}

// Entering a system loop with real input needs a desktop that answers it in time; the emulated
// 32-bit PC does not always (seen there for the caption). Elsewhere it is a failure.
bool SkipWhereTheLoopCannotBeEntered(bool entered) {
  return !entered && test::ScaledTimeout(1) > 1;
}

// In the emulated 32-bit PC the window's own painting takes the time, not the search: traced
// there, its slots came 300-500 ms apart and each repaint between two calls took 50-80 ms, while
// a call took 0.3-0.6 ms. The same polling is tested there through quorvelc, without a window.
bool WindowTooSlowToPaint() { return test::ScaledTimeout(1) > 1; }

TEST(SearchSpeedTest, TheWindowConnectsThroughASetUpOfOneStepPerCall) {
  if (WindowTooSlowToPaint()) {
    GTEST_SKIP() << "the window's painting, not the search, takes the time on this machine";
  }
  test::ProgramFolder folder(FullBarOfSteps());
  auto run = folder.Start();
  ASSERT_TRUE(test::PressSet(*run, 0) != nullptr);
  const HWND axisWindow = run->WaitForWindow(kQuorvel1Class, 60000);
  ASSERT_NE(axisWindow, nullptr) << "program state " << run->WaitForExit(0);
  EXPECT_TRUE(folder.Log().WaitForLine(kSetUpEnded, 1000));
  const std::vector<std::string> calls = folder.Log().CallsFrom("_reopen_zvnt@0");
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[1], "_get_axes@4 -> 1");
  PostMessageW(axisWindow, WM_CLOSE, 0, 0);
  EXPECT_EQ(run->WaitForExit(), 0u);
}

TEST(SearchSpeedTest, QuorvelcConnectsThroughASetUpOfOneStepPerCall) {
  test::ProgramFolder folder(FullBarOfSteps(), {L"quorvelc.exe"});
  test::ConsoleRunner runner(folder.Folder());
  const test::ConsoleRun run = runner.Run(L"scan --port COM1");
  EXPECT_EQ(run.exitCode, 0u) << run.out << run.err;
  EXPECT_TRUE(folder.Log().WaitForLine(kSetUpEnded, 1000));
}

// The system's loops, entered the way a user's press would enter them, and how each is left
// without closing the window.
enum class SystemLoop { Caption, CloseBox, SystemMenu };

// In the emulated 32-bit PC the drag by the caption was seen neither to start nor, held from a
// thread of the test, to end: it is tested where the desktop answers in time.
bool CaptionDragOnASlowMachine(SystemLoop loop) {
  return loop == SystemLoop::Caption && test::ScaledTimeout(1) > 1;
}

struct LoopCase {
  const char* name;
  SystemLoop loop;
};

// A point of the window's frame where the system finds `hit`, found by asking the window: along
// the middle of its caption.
POINT FramePoint(HWND window, LRESULT hit) {
  RECT frame{};
  GetWindowRect(window, &frame);
  POINT client{0, 0};
  ClientToScreen(window, &client);
  const int y = (frame.top + client.y) / 2;
  for (int x = frame.right - 2; x > frame.left; x -= 2) {
    if (SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(x, y)) == hit &&
        (hit != HTCAPTION || x < (frame.left + frame.right) / 2)) {
      return {x, y};
    }
  }
  return {frame.left, frame.top};
}

void Mouse(DWORD flags, LONG dx = 0, LONG dy = 0) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = flags;
  input.mi.dx = dx;
  input.mi.dy = dy;
  SendInput(1, &input, sizeof(INPUT));
}

// A real press through the system's input, as the user's: the move loop ends as soon as it finds
// the button up.
void EnterLoop(HWND window, SystemLoop loop) {
  SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  switch (loop) {
    case SystemLoop::Caption:
    case SystemLoop::CloseBox: {
      const POINT at = FramePoint(window, loop == SystemLoop::Caption ? HTCAPTION : HTCLOSE);
      SetCursorPos(at.x, at.y);
      Mouse(MOUSEEVENTF_LEFTDOWN);
      break;
    }
    case SystemLoop::SystemMenu:
      PostMessageW(window, WM_SYSCOMMAND, SC_KEYMENU, L' ');
      break;
  }
}

// The window's thread is inside that loop now.
bool InLoop(HWND window, SystemLoop loop) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info)) {
    return false;
  }
  switch (loop) {
    case SystemLoop::Caption:
      return (info.flags & GUI_INMOVESIZE) != 0;
    case SystemLoop::CloseBox:
      return info.hwndCapture == window;
    case SystemLoop::SystemMenu:
      return (info.flags & GUI_INMENUMODE) != 0;
  }
  return false;
}

// Lets go where nothing happens: the caption where it was pressed, the close box away from it
// (the pointer moved off it first, as a user who changes their mind does).
void LeaveLoop(HWND window, SystemLoop loop) {
  switch (loop) {
    case SystemLoop::Caption:
      Mouse(MOUSEEVENTF_LEFTUP);
      break;
    case SystemLoop::CloseBox: {
      RECT frame{};
      GetWindowRect(window, &frame);
      SetCursorPos(frame.left + 4, frame.bottom + 40);
      Mouse(MOUSEEVENTF_MOVE, 0, 1);
      Mouse(MOUSEEVENTF_LEFTUP);
      break;
    }
    case SystemLoop::SystemMenu:
      // What the system sends a window whose menu must close (another window taking over).
      PostMessageW(window, WM_CANCELMODE, 0, 0);
      break;
  }
  SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// The release put straight into the queue of the window's thread, where the system's loop reads
// its input: the desktop routes the mouse's input by the window in front, and when that is
// another one, the real release goes there and the loop waits on. The move comes first, with the
// pointer away from the close box already, so that box's loop ends without closing the window.
void PostRelease(HWND window, SystemLoop loop) {
  if (loop == SystemLoop::SystemMenu) {
    return;  // left by a posted message already
  }
  PostMessageW(window, WM_MOUSEMOVE, 0, 0);
  PostMessageW(window, WM_LBUTTONUP, 0, 0);
}

// Lets go, and lets go again each second until `over` holds, for up to the wait of the tests:
// the same release, and the release posted to the window. A loaded desktop has been seen to miss
// the first release of the caption, which leaves the window held (as a user would find it until
// they clicked again), and the desktop routes a real release to the window in front. No key is
// pressed: one that came after the loop had ended would reach the window (Escape would end the
// search). The caller checks what `over` stands for; letting go moves the window, so the thread
// that owns it must answer until this returns.
template <typename Condition>
void LetGoUntil(HWND window, SystemLoop loop, Condition over) {
  LeaveLoop(window, loop);
  const ULONGLONG end = GetTickCount64() + test::ScaledTimeout(test::kUiTimeoutMs);
  while (!test::WaitFor(over, 1000) && GetTickCount64() < end) {
    LeaveLoop(window, loop);
    PostRelease(window, loop);
  }
}

class SystemLoopTest : public ::testing::TestWithParam<LoopCase> {};

// The set-up ends (by time, 1.5 s) while the user holds the window in the system's loop: the
// library is still polled and its end seen, and the search goes on to the axis window once the
// loop is let go.
TEST_P(SystemLoopTest, TheSetUpEndsWhileTheWindowIsHeldAndTheSearchGoesOnAfter) {
  const LoopCase& c = GetParam();
  if (CaptionDragOnASlowMachine(c.loop)) {
    GTEST_SKIP() << "the drag by the caption is not tested on this slow machine";
  }
  test::ProgramFolder folder("setup 1500 ms\n");
  auto run = folder.Start();
  HWND comSet = test::PressSet(*run, 0);
  ASSERT_NE(comSet, nullptr);
  ASSERT_TRUE(folder.Log().WaitForLine("_reopen_zvnt@0"));
  EnterLoop(comSet, c.loop);
  const bool entered = test::WaitFor([&] { return InLoop(comSet, c.loop); });
  if (SkipWhereTheLoopCannotBeEntered(entered)) {
    GTEST_SKIP() << "the system's loop could not be entered on this slow machine";
  }
  ASSERT_TRUE(entered) << "the loop was not entered; program state " << run->WaitForExit(0);

  EXPECT_TRUE(folder.Log().WaitForLine(kSetUpEnded, 30000)) << "not polled in the loop";
  EXPECT_TRUE(InLoop(comSet, c.loop)) << "the loop ended before the set-up did";
  // The search's own loop is held: what it found waits for the system's loop to end.
  // The program's own window, shown: it is made before the search ends, and other programs'
  // windows of its class may be open beside.
  const auto axisWindowShown = [&run] { return run->WaitForWindow(kQuorvel1Class, 0) != nullptr; };
  EXPECT_TRUE(test::StaysFalse(axisWindowShown, 300));

  LetGoUntil(comSet, c.loop, axisWindowShown);
  HWND axisWindow = run->WaitForWindow(kQuorvel1Class);
  ASSERT_NE(axisWindow, nullptr) << "program state " << run->WaitForExit(0);
  const std::vector<std::string> calls = folder.Log().CallsFrom("_reopen_zvnt@0");
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[1], "_get_axes@4 -> 1");
  PostMessageW(axisWindow, WM_CLOSE, 0, 0);
  EXPECT_EQ(run->WaitForExit(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Loops, SystemLoopTest,
                         ::testing::Values(LoopCase{"Caption", SystemLoop::Caption},
                                           LoopCase{"CloseBox", SystemLoop::CloseBox},
                                           LoopCase{"SystemMenu", SystemLoop::SystemMenu}),
                         test::CaseName());

// The bound, made short here (the window's own is 30 s), passes while the user holds the window:
// polling stops at it, inside the loop, and the search reports it once the loop is let go. Run in
// this process, on a window of its own, with the library calls seen on their way to the
// stand-in.
struct SeenCalls {
  ZvntApi real;
  std::atomic<int> inits{0};
  std::atomic<int> initsInLoop{0};
  std::atomic<bool> inLoop{false};
  std::atomic<bool> loopLeft{false};
  std::atomic<int> initsAfterLoop{0};
};
SeenCalls* seen = nullptr;

int32_t ZVNT_CALL SeenInit(const char* port, int32_t a, int32_t b, int32_t c, int32_t d,
                           int32_t* table) {
  ++seen->inits;
  if (seen->inLoop) {
    ++seen->initsInLoop;
  }
  if (seen->loopLeft) {
    ++seen->initsAfterLoop;
  }
  return seen->real.init_zvnt_config(port, a, b, c, d, table);
}

LRESULT CALLBACK PlainProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

class BoundInSystemLoopTest : public ::testing::TestWithParam<LoopCase> {};

TEST_P(BoundInSystemLoopTest, PollingStopsAtTheBoundInsideTheLoopAndTheSearchReportsIt) {
  const LoopCase& c = GetParam();
  if (CaptionDragOnASlowMachine(c.loop)) {
    GTEST_SKIP() << "the drag by the caption is not tested on this slow machine";
  }
  test::TempFolder folder;
  folder.CopyFromBuild(L"ZVNTCOM.DLL");
  test::WriteBytes(folder.File(L"zvntsim.cfg"), "setup 60000 ms\n");
  ZvntLibrary library;
  ASSERT_EQ(library.Load(folder.Path()).status, ZvntLoadStatus::Loaded);
  SeenCalls calls;
  calls.real = library.Api();
  seen = &calls;
  ZvntApi api = library.Api();
  api.init_zvnt_config = &SeenInit;

  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = PlainProcedure;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"QuorvelTestHeldWindow";
  RegisterClassW(&windowClass);
  HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"held", WS_OVERLAPPEDWINDOW, 40, 40,
                                300, 120, nullptr, nullptr, windowClass.hInstance, nullptr);
  ASSERT_NE(window, nullptr);
  ShowWindow(window, SW_SHOW);
  SetForegroundWindow(window);
  ProgressBar progress;
  progress.Attach(CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD | WS_VISIBLE, 10, 10, 200, 20,
                                  window, nullptr, windowClass.hInstance, nullptr));

  constexpr uint64_t kBoundMs = 1500;
  std::atomic<bool> entered{false};
  std::atomic<bool> searchReturned{false};
  std::atomic<bool> userDone{false};
  std::thread user([&] {
    struct Done {
      std::atomic<bool>& done;
      ~Done() { done = true; }
    } markDone{userDone};
    if (!test::WaitFor([&] { return calls.inits > 0; })) {
      return;
    }
    EnterLoop(window, c.loop);
    entered = test::WaitFor([&] { return InLoop(window, c.loop); });
    calls.inLoop = entered.load();
    // Held well past the bound.
    Sleep(static_cast<DWORD>(kBoundMs) + 2500);
    calls.inLoop = false;
    calls.loopLeft = true;
    LetGoUntil(window, c.loop, [&] { return searchReturned.load(); });
  });

  Win32EventPump pump;
  KelWrapper bus(api, pump, SearchLimits{20, kBoundMs});
  const bool found = bus.SearchBus(ComPort{1}, progress);
  searchReturned = true;
  // The user's thread moves this thread's window (out of topmost as it lets go), which waits for
  // this thread to answer: waiting for it without answering would hold both for good.
  while (!userDone) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      DispatchMessageW(&message);
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
  }
  user.join();
  bus.CloseBus();
  DestroyWindow(window);
  UnregisterClassW(windowClass.lpszClassName, windowClass.hInstance);
  seen = nullptr;

  if (SkipWhereTheLoopCannotBeEntered(entered)) {
    GTEST_SKIP() << "the system's loop could not be entered on this slow machine";
  }
  ASSERT_TRUE(entered) << "the loop was not entered";
  EXPECT_FALSE(found);
  EXPECT_EQ(bus.LastOutcome(), SearchOutcome::TimedOut);
  EXPECT_GT(calls.initsInLoop.load(), 0) << "not polled in the loop";
  EXPECT_EQ(calls.initsAfterLoop.load(), 0) << "polled on after the bound";
}

INSTANTIATE_TEST_SUITE_P(Loops, BoundInSystemLoopTest,
                         ::testing::Values(LoopCase{"Caption", SystemLoop::Caption},
                                           LoopCase{"CloseBox", SystemLoop::CloseBox},
                                           LoopCase{"SystemMenu", SystemLoop::SystemMenu}),
                         test::CaseName());

}  // namespace
}  // namespace quorvel
