// How soon the axis window is on screen once the library reports the bus connected: the
// program's own windows and host, run in this process against the stand-in library:
//   quorvel_axis_window_bench.exe [runs] [setup-ms]
// "Connected" is the moment _init_zvnt_config@24 returns 1; "on screen" is when the axis window
// is shown and it and its controls have painted. The floor is the time the library's own calls
// take in that span. The goal: at most 50 ms.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "app/app_win32.h"
#include "bus/zvnt_library.h"
#include "startup/main_module.h"
#include "test_support.h"
#include "unit/fakes/idle_services.h"
#include "windows/control_ids.h"
#include "windows/quorvel1_win32.h"

namespace {

using namespace quorvel;
using test::NoBoxes;
using test::NoHost;
using test::NowMs;

// The stand-in's table, and what the timed table below has seen in the current search.
const ZvntApi* real = nullptr;
// Zero means not connected yet in this run. Both figures are atomic because the thread that drives
// the windows reads them while the library calls are made on another.
std::atomic<double> connectedAt{0};
std::atomic<double> libraryMs{0};

// Times a library call made after the bus reported it was connected.
template <typename Call>
int32_t Timed(Call call) {
  // Read before the call, so a call that started before the connection is not counted even if it
  // ends after it.
  const bool connected = connectedAt.load() != 0;
  const double start = NowMs();
  const int32_t result = call();
  if (connected) {
    libraryMs = libraryMs.load() + (NowMs() - start);
  }
  return result;
}

int32_t ZVNT_CALL ReopenZvnt() {
  return Timed([] { return real->reopen_zvnt(); });
}
// Does not go through Timed, because the span being measured begins when this call succeeds. Only
// the first success in a run sets the moment; a later one leaves it alone.
int32_t ZVNT_CALL InitZvntConfig(const char* port, int32_t a, int32_t b, int32_t c, int32_t d,
                                 int32_t* table) {
  const int32_t result = real->init_zvnt_config(port, a, b, c, d, table);
  if (result == kZvntOk && connectedAt.load() == 0) {
    connectedAt = NowMs();
  }
  return result;
}
int32_t ZVNT_CALL GetZvntState() {
  return Timed([] { return real->get_zvnt_state(); });
}
int32_t ZVNT_CALL GetAxes(int16_t* axes) {
  return Timed([&] { return real->get_axes(axes); });
}
int32_t ZVNT_CALL CloseZvntBrk() {
  return Timed([] { return real->close_zvnt_brk(); });
}
int32_t ZVNT_CALL MemcmdForm1(const char* command, int32_t axis, int32_t a, int32_t b,
                              uint8_t* buffer, int32_t* status) {
  return Timed([&] { return real->memcmd_form1(command, axis, a, b, buffer, status); });
}
int32_t ZVNT_CALL MemcmdForm3(const char* command, int32_t axis, int32_t a, int32_t b,
                              int32_t* value, int32_t* status) {
  return Timed([&] { return real->memcmd_form3(command, axis, a, b, value, status); });
}
int32_t ZVNT_CALL ReadSvmem(int32_t axis, int32_t address, int32_t* value) {
  return Timed([&] { return real->read_svmem(axis, address, value); });
}
int32_t ZVNT_CALL WriteSvmem(int32_t axis, int32_t address, int32_t* value) {
  return Timed([&] { return real->write_svmem(axis, address, value); });
}
int32_t ZVNT_CALL LoadParam(int32_t axis) {
  return Timed([&] { return real->load_param(axis); });
}
int32_t ZVNT_CALL CmdUnform(int32_t axis, int32_t mode, const char* command, int32_t* a,
                            int32_t* b) {
  return Timed([&] { return real->cmd_unform(axis, mode, command, a, b); });
}
int32_t ZVNT_CALL Exchg2Axes(int32_t oldAxis, int32_t newAxis) {
  return Timed([&] { return real->exchg_2axes(oldAxis, newAxis); });
}

// A table with the same entries the program normally calls, each leading to a wrapper above, so
// the program's code needs no change to be timed.
ZvntApi TimedApi() {
  ZvntApi api;
  api.reopen_zvnt = ReopenZvnt;
  api.init_zvnt_config = InitZvntConfig;
  api.get_zvnt_state = GetZvntState;
  api.get_axes = GetAxes;
  api.close_zvnt_brk = CloseZvntBrk;
  api.memcmd_form1 = MemcmdForm1;
  api.memcmd_form3 = MemcmdForm3;
  api.read_svmem = ReadSvmem;
  api.write_svmem = WriteSvmem;
  api.load_param = LoadParam;
  api.cmd_unform = CmdUnform;
  api.exchg_2axes = Exchg2Axes;
  return api;
}

// Carries the wanted class name into the EnumWindows callback and the window handle back out.
struct Find {
  const wchar_t* className;
  HWND found;
};

BOOL CALLBACK FindOwnShown(HWND hwnd, LPARAM lParam) {
  auto* find = reinterpret_cast<Find*>(lParam);
  DWORD processId = 0;
  GetWindowThreadProcessId(hwnd, &processId);
  wchar_t className[64] = {};
  GetClassNameW(hwnd, className, 64);
  // The process check keeps out a window of the same class from another running copy. Hidden
  // windows do not count, since the axis window is created hidden before it is shown.
  if (processId == GetCurrentProcessId() && IsWindowVisible(hwnd) &&
      wcscmp(className, find->className) == 0) {
    find->found = hwnd;
    // FALSE ends the enumeration at the first match.
    return FALSE;
  }
  return TRUE;
}

// Polls until the window is visible and returns null if it has not appeared after 30 seconds.
HWND WaitForOwnWindow(const wchar_t* className) {
  const double end = NowMs() + 30000;
  for (;;) {
    Find find{className, nullptr};
    EnumWindows(FindOwnShown, reinterpret_cast<LPARAM>(&find));
    if (find.found != nullptr || NowMs() > end) {
      return find.found;
    }
    // Gives up the rest of the time slice without a fixed delay, which would add its own length to
    // the measured time.
    Sleep(0);
  }
}

BOOL CALLBACK AnyUnpainted(HWND child, LPARAM lParam) {
  // A pending update region means the control still has painting to do. Hidden controls are passed
  // over because they do not paint, and waiting for them would never end.
  if (IsWindowVisible(child) && GetUpdateRect(child, nullptr, FALSE)) {
    *reinterpret_cast<bool*>(lParam) = true;
    return FALSE;
  }
  return TRUE;
}

// Checks the window itself first and looks through its children only when it has nothing left to
// paint.
bool Painted(HWND window) {
  bool unpainted = GetUpdateRect(window, nullptr, FALSE) != FALSE;
  if (!unpainted) {
    EnumChildWindows(window, AnyUnpainted, reinterpret_cast<LPARAM>(&unpainted));
  }
  return !unpainted;
}

// The least any program could do once the bus is connected: show an axis window that is built
// already and let it paint. Measured on this thread, as the program does it on its own.
double ShowBuiltWindowMs(MainModule& shared, const ZvntApi& api) {
  Win32EventPump pump;
  KelWrapper bus(api, pump);
  NoBoxes boxes;
  NoHost host;
  // Declared after the pump, bus, boxes and host it is given, so it is destroyed before them.
  Quorvel1Window window(shared, api, bus, boxes, host, {});
  if (!window.Create()) {
    return 0;
  }
  // The clock starts after Create, so building the window and running its load handler stay out of
  // the figure.
  const double start = NowMs();
  window.Show();
  while (!Painted(window.Hwnd())) {
    // The window belongs to this thread, so its paint messages are handled only when this loop
    // dispatches them; waiting without the pump would never finish.
    pump.DispatchPending();
  }
  const double ms = NowMs() - start;
  ShowWindow(window.Hwnd(), SW_HIDE);
  pump.DispatchPending();
  return ms;
}

// Takes a copy because sorting changes the order. With an even count it returns the upper of the
// two middle values: 10, 20, 30, 40 gives 30.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

double Best(const std::vector<double>& values) {
  return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // At least one run is made: an argument of 0, or one that is not a number, becomes 1.
  const int runs = argc > 1 ? std::max(1, _wtoi(argv[1])) : 7;
  const int setupMs = argc > 2 ? _wtoi(argv[2]) : 2000;

  test::TempFolder folder;
  folder.CopyFromBuild(L"ZVNTCOM.DLL");
  folder.CopyFromBuild(L"quorvel.exe");
  test::WriteBytes(folder.File(L"zvntsim.cfg"), "setup " + std::to_string(setupMs) + " ms\n");
  ZvntLibrary library;
  if (library.Load(folder.Path()).status != ZvntLoadStatus::Loaded) {
    std::fputs("axis window bench: cannot load the stand-in library\n", stderr);
    return 1;
  }
  // Must come before the first call through `timed`, whose wrappers all dereference it. The
  // library object has to outlive those calls too.
  real = &library.Api();
  const ZvntApi timed = TimedApi();

  // The program's own texts, from its string table.
  HMODULE program = LoadLibraryExW(folder.File(L"quorvel.exe").c_str(), nullptr,
                                   LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  MainModule shared;
  StartupPlatform platform;
  // Gives the same answer for every key, so the figures do not depend on settings stored on the
  // PC.
  platform.readSetting = [](std::wstring_view, std::wstring_view) {
    return std::wstring(L"ERROR");
  };
  platform.loadText = [program](int id) {
    const wchar_t* text = nullptr;
    // With a buffer size of 0, LoadStringW stores a pointer to the text inside the module's
    // resources and returns its length. That text need not end in a null, so the string is built
    // from pointer and length.
    const int length =
        LoadStringW(program, static_cast<UINT>(id), reinterpret_cast<LPWSTR>(&text), 0);
    return length > 0 ? std::wstring(text, static_cast<size_t>(length)) : std::wstring();
  };
  PrepareMain(shared, platform);
  const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                      ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);

  std::vector<double> shownMs, libraryCallsMs, showBuiltMs;
  for (int run = 0; run < runs; ++run) {
    // Cleared before the thread starts and before the program makes its calls; a value left from
    // the last run would make the next one look connected from the beginning.
    connectedAt = 0;
    libraryMs = 0;
    double onScreenAt = 0;
    double libraryMsAtShow = 0;
    // Plays the user while app.Run() occupies the main thread: presses OK, waits for the axis
    // window to paint, notes the time and closes it.
    std::thread driver([&] {
      HWND comSet = WaitForOwnWindow(control_id::kComSetClass);
      if (comSet == nullptr) {
        return;
      }
      // Posted, not sent, so this thread goes on to look for the axis window at once instead of
      // waiting for the click to be handled.
      PostMessageW(GetDlgItem(comSet, control_id::kCmdOK), BM_CLICK, 0, 0);
      HWND axisWindow = WaitForOwnWindow(control_id::kQuorvel1Class);
      if (axisWindow == nullptr) {
        return;
      }
      while (!Painted(axisWindow)) {
        Sleep(0);
      }
      onScreenAt = NowMs();
      // Taken before the close is posted, so library calls made while closing are not added to the
      // span.
      libraryMsAtShow = libraryMs.load();
      PostMessageW(axisWindow, WM_CLOSE, 0, 0);
    });
    App app(shared, timed);
    app.Run();
    // After the join the two plain doubles written by the thread can be read here without further
    // locking.
    driver.join();
    if (onScreenAt == 0 || connectedAt.load() == 0) {
      std::fputs("axis window bench: the axis window did not open\n", stderr);
      return 1;
    }
    shownMs.push_back(onScreenAt - connectedAt.load());
    libraryCallsMs.push_back(libraryMsAtShow);
    // Runs after this run's library total has been stored, so calls made by the extra window
    // cannot change it.
    showBuiltMs.push_back(ShowBuiltWindowMs(shared, timed));
  }

  std::printf(
      "from the library's \"connected\" to the axis window on screen, medians of %d "
      "searches of a %d ms set-up\n",
      runs, setupMs);
  // The best runs too: on a busy machine they show what the program costs without the waits.
  const double floor = Median(libraryCallsMs) + Median(showBuiltMs);
  // The best values are picked separately and may come from different runs.
  const double bestFloor = Best(libraryCallsMs) + Best(showBuiltMs);
  std::printf("                                       median    best\n");
  std::printf("  quorvel                             %7.1f  %7.1f ms   (goal: at most 50 ms)\n",
              Median(shownMs), Best(shownMs));
  std::printf("  floor                               %7.1f  %7.1f ms\n", floor, bestFloor);
  std::printf("    the library's calls in that span  %7.1f  %7.1f ms\n", Median(libraryCallsMs),
              Best(libraryCallsMs));
  std::printf("    showing a built axis window       %7.1f  %7.1f ms\n", Median(showBuiltMs),
              Best(showBuiltMs));
  // For example, 30 ms on screen against a floor of 20 ms prints 1.50.
  std::printf("  ratio to the floor                  %7.2f  %7.2f\n", Median(shownMs) / floor,
              Best(shownMs) / bestFloor);
  // The text loader reads from this module, so it stays loaded until the last window is gone.
  FreeLibrary(program);
  return 0;
}
