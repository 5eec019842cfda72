// Whether anything grows over a thousand uses:
//   quorvel_soak_bench.exe [cycles] [library-calls]
// In one quorvel.exe beside the stand-in library: `cycles` searches on a port without a bus,
// each ending in the failure box and the reset; then one search to the axis window and `cycles`
// rounds of every change there (renumbering to 5 and back, baud rate, response delay, picking
// the axis in ComboCAxis). Then the stand-in library alone, loaded into this process, over
// `library-calls` calls. Prints GDI and USER objects, kernel handles, private bytes and working
// set at the start and after every tenth of the run, and the growth after the first tenth
// against the goal: at most 2 objects or handles, at most 1 % of memory. Where the GDI objects
// are counted by kind (under Wine, whose count holds the system's cache of window DCs with their
// bitmaps and regions), the goal holds for each kind: a leak grows one kind by about the number
// of cycles.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "axis/axis_commands.h"
#include "bus/zvnt_library.h"
#include "platform/unique_handle_win32.h"
#include "process_resources.h"
#include "test_support.h"
#include "ui_driver.h"
#include "windows/control_ids.h"

namespace {

using namespace quorvel;
using namespace quorvel::control_id;
using bench::ProcessResources;

constexpr uint64_t kMostObjectGrowth = 2;
constexpr double kMostMemoryGrowth = 0.01;
constexpr DWORD kStepTimeoutMs = 15000;
constexpr const wchar_t* kFailureText = L"Failed in communication on current setting.";

[[noreturn]] void Fail(const char* what, int cycle) {
  std::printf("soak: %s (cycle %d)\n", what, cycle);
  std::fflush(stdout);
  std::exit(1);
}

double MiB(uint64_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

class Series {
 public:
  explicit Series(const char* title) {
    std::printf("\n%s\n  %-10s %6s %6s %8s %12s %12s\n", title, "after", "GDI", "USER", "handles",
                "private MiB", "working MiB");
  }

  void Add(int done, const ProcessResources& figures) {
    samples_.push_back(figures);
    std::printf("  %-10d %6llu %6llu %8llu %12.2f %12.2f\n", done,
                static_cast<unsigned long long>(figures.gdiObjects),
                static_cast<unsigned long long>(figures.userObjects),
                static_cast<unsigned long long>(figures.handles), MiB(figures.privateBytes),
                MiB(figures.workingSet));
    std::fflush(stdout);
  }

  // Growth from the second sample (after the first tenth) to the last.
  bool Verdict() const {
    if (samples_.size() < 3) {
      return false;
    }
    const ProcessResources& from = samples_[1];
    const ProcessResources& to = samples_.back();
    auto grew = [](uint64_t a, uint64_t b) {
      return static_cast<long long>(b) - static_cast<long long>(a);
    };
    auto share = [](uint64_t a, uint64_t b) {
      return a == 0 ? 0.0
                    : (static_cast<double>(b) - static_cast<double>(a)) / static_cast<double>(a);
    };
    long long gdi = grew(from.gdiObjects, to.gdiObjects);
    std::string kinds;
    if (!to.gdiKinds.empty()) {
      gdi = 0;
      for (const auto& [kind, count] : to.gdiKinds) {
        const auto before = from.gdiKinds.find(kind);
        const long long growth = grew(before == from.gdiKinds.end() ? 0 : before->second, count);
        gdi = std::max(gdi, growth);
        kinds += " " + kind + " " + (growth >= 0 ? "+" : "") + std::to_string(growth);
      }
      kinds = " (by kind:" + kinds + ")";
    }
    const long long user = grew(from.userObjects, to.userObjects);
    const long long handles = grew(from.handles, to.handles);
    const double privateShare = share(from.privateBytes, to.privateBytes);
    const double workingShare = share(from.workingSet, to.workingSet);
    const bool met = gdi <= static_cast<long long>(kMostObjectGrowth) &&
                     user <= static_cast<long long>(kMostObjectGrowth) &&
                     handles <= static_cast<long long>(kMostObjectGrowth) &&
                     privateShare <= kMostMemoryGrowth && workingShare <= kMostMemoryGrowth;
    std::printf(
        "  growth after the first tenth: GDI %+lld%s, USER %+lld, handles %+lld, "
        "private %+.2f %%, working set %+.2f %%: %s\n",
        grew(from.gdiObjects, to.gdiObjects), kinds.c_str(), user, handles, privateShare * 100.0,
        workingShare * 100.0, met ? "within the goal" : "BEYOND THE GOAL");
    return met;
  }

 private:
  std::vector<ProcessResources> samples_;
};

// A reading of the program once it is idle: the window has answered, has had time to repaint,
// and each figure is the lowest of three readings 50 ms apart, so that a region or DC the
// system holds only while it paints does not count as growth.
ProcessResources SettledReading(HANDLE process, HWND window) {
  DWORD_PTR result = 0;
  SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, kStepTimeoutMs, &result);
  ProcessResources lowest;
  for (int i = 0; i < 3; ++i) {
    Sleep(50);
    const ProcessResources reading = bench::MeasureProcess(process);
    if (i == 0) {
      lowest = reading;
      continue;
    }
    lowest.gdiObjects = std::min(lowest.gdiObjects, reading.gdiObjects);
    for (auto& [kind, count] : lowest.gdiKinds) {
      const auto found = reading.gdiKinds.find(kind);
      count = std::min(count, found == reading.gdiKinds.end() ? 0 : found->second);
    }
    lowest.userObjects = std::min(lowest.userObjects, reading.userObjects);
    lowest.handles = std::min(lowest.handles, reading.handles);
    lowest.privateBytes = std::min(lowest.privateBytes, reading.privateBytes);
    lowest.workingSet = std::min(lowest.workingSet, reading.workingSet);
  }
  return lowest;
}

template <typename Condition>
bool WaitQuickly(Condition condition, DWORD timeoutMs = kStepTimeoutMs) {
  const ULONGLONG end = GetTickCount64() + timeoutMs;
  while (!condition()) {
    if (GetTickCount64() >= end) {
      return false;
    }
    Sleep(1);
  }
  return true;
}

// Sends a command to a window of the program and waits for its handler: a handler that opens a
// box does not come back, and counts as a failed step.
bool Command(HWND window, int id, WORD code, HWND control) {
  DWORD_PTR result = 0;
  return SendMessageTimeoutW(window, WM_COMMAND, MAKEWPARAM(id, code),
                             reinterpret_cast<LPARAM>(control), SMTO_NORMAL, kStepTimeoutMs,
                             &result) != 0;
}

bool Click(HWND window, int id) {
  return Command(window, id, BN_CLICKED, test::Control(window, id));
}

void FailedSearch(test::ProgramRun& run, HWND comSet, int cycle) {
  HWND port = test::Control(comSet, kCmbPort);
  SendMessageW(port, CB_SETCURSEL, 3, 0);  // COM4: no bus there
  test::Click(test::Control(comSet, kCmdOK));
  HWND box = nullptr;
  if (!WaitQuickly([&] { return (box = run.WaitForMessageBox(0)) != nullptr; })) {
    Fail("no failure box", cycle);
  }
  if (test::ReadMessageBox(box).text != kFailureText) {
    Fail("another box than the failure box", cycle);
  }
  test::PressOK(box);
  HWND ok = test::Control(comSet, kCmdOK);
  if (!WaitQuickly([&] { return !IsWindow(box) && test::IsShown(ok); })) {
    Fail("no reset after the failure box", cycle);
  }
}

void ChangeRound(HWND axisWindow, int cycle) {
  const bool even = cycle % 2 == 0;
  for (const wchar_t* number : {L"5", L"0"}) {
    test::SetText(test::Control(axisWindow, kComboNAxis), number);
    if (!Click(axisWindow, kSetAxis)) {
      Fail("renumbering did not finish", cycle);
    }
  }
  SendMessageW(test::Control(axisWindow, kComboBaud), CB_SETCURSEL, even ? 6 : 0, 0);
  if (!Click(axisWindow, kSetBaud)) {
    Fail("baud-rate change did not finish", cycle);
  }
  test::SetText(test::Control(axisWindow, kTextRtim), even ? L"20" : L"255");
  if (!Click(axisWindow, kSetRtim)) {
    Fail("response-delay change did not finish", cycle);
  }
  HWND combo = test::Control(axisWindow, kComboCAxis);
  SendMessageW(combo, CB_SETCURSEL, 0, 0);
  if (!Command(axisWindow, kComboCAxis, CBN_SELCHANGE, combo)) {
    Fail("picking the axis did not finish", cycle);
  }
  if (test::Text(combo) != L"0" ||
      test::Text(test::Control(axisWindow, kTextRtim)) != (even ? L" 20" : L" 255")) {
    Fail("the axis window does not show what was set", cycle);
  }
}

bool SoakTheProgram(int cycles) {
  test::TempFolder folder;
  folder.CopyFromBuild(L"quorvel.exe");
  folder.CopyFromBuild(L"ZVNTCOM.DLL");
  test::WriteBytes(folder.File(L"zvntsim.cfg"), "setup 0 passes\n");
  test::ProgramRun run(folder.File(L"quorvel.exe"), L"", folder.Path());
  HWND comSet = run.WaitForWindow(kComSetClass);
  if (comSet == nullptr) {
    Fail("the program did not start", 0);
  }
  const UniqueHandle programHandle(
      OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, run.ProcessId()));
  const HANDLE process = programHandle.Get();
  const int step = std::max(1, cycles / 10);

  Series searches("quorvel.exe: searches on a port without a bus, each ending in the failure box");
  searches.Add(0, SettledReading(process, comSet));
  for (int cycle = 1; cycle <= cycles; ++cycle) {
    FailedSearch(run, comSet, cycle);
    if (cycle % step == 0) {
      searches.Add(cycle, SettledReading(process, comSet));
    }
  }
  const bool searchesMet = searches.Verdict();

  SendMessageW(test::Control(comSet, kCmbPort), CB_SETCURSEL, 0, 0);
  test::Click(test::Control(comSet, kCmdOK));
  HWND axisWindow = run.WaitForWindow(kQuorvel1Class);
  if (axisWindow == nullptr) {
    Fail("the search on COM1 did not open the axis window", 0);
  }
  Series changes(
      "quorvel.exe: rounds of renumbering to 5 and back, baud rate, response delay, picking the "
      "axis");
  changes.Add(0, SettledReading(process, axisWindow));
  for (int cycle = 1; cycle <= cycles; ++cycle) {
    ChangeRound(axisWindow, cycle);
    if (cycle % step == 0) {
      changes.Add(cycle, SettledReading(process, axisWindow));
    }
  }
  const bool changesMet = changes.Verdict();

  test::Click(test::Control(axisWindow, kCmdExit));
  if (run.WaitForExit() != 0) {
    Fail("the program did not end with 0 after Exit", cycles);
  }
  return searchesMet && changesMet;
}

// One session of the program's calls, ten calls in all.
void LibrarySession(const ZvntApi& api, int session) {
  api.reopen_zvnt();
  int32_t searchTable[17] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0};
  if (api.init_zvnt_config("COM1", 20, 3, 0, 0, searchTable) != kZvntOk ||
      api.get_zvnt_state() != kZvntStateConnected) {
    Fail("the stand-in did not connect", session);
  }
  int16_t axes[17] = {};
  api.get_axes(axes);
  uint8_t buffer[5] = {};
  int32_t status = 0;
  int32_t value = 0;
  int32_t delay = 10 + session % 2;
  const bool ok = api.memcmd_form1("Q1", 0, 0, 0, buffer, &status) == kZvntOk &&
                  api.read_svmem(0, kAddressBaudCode, &value) == kZvntOk &&
                  api.write_svmem(0, kAddressResponseDelay, &delay) == kZvntOk &&
                  api.memcmd_form3("V5", 0, 0, 0, &value, &status) == kZvntOk &&
                  api.load_param(0) == kZvntOk;
  api.close_zvnt_brk();
  if (!ok) {
    Fail("a call of the stand-in was refused", session);
  }
}

bool SoakTheLibrary(int calls) {
  test::TempFolder folder;
  folder.CopyFromBuild(L"ZVNTCOM.DLL");
  test::WriteBytes(folder.File(L"zvntsim.cfg"), "setup 0 passes\nlog calls.log\n");
  ZvntLibrary library;
  if (library.Load(folder.Path()).status != ZvntLoadStatus::Loaded) {
    Fail("the stand-in did not load", 0);
  }
  constexpr int kCallsPerSession = 10;
  const int sessions = std::max(1, calls / kCallsPerSession);
  const int step = std::max(1, sessions / 10);
  Series series("ZVNTCOM.DLL (the stand-in) in this process: calls");
  LibrarySession(library.Api(), 0);  // the first call builds the simulator
  series.Add(0, bench::MeasureProcess(GetCurrentProcess()));
  for (int session = 1; session <= sessions; ++session) {
    LibrarySession(library.Api(), session);
    if (session % step == 0) {
      series.Add(session * kCallsPerSession, bench::MeasureProcess(GetCurrentProcess()));
    }
  }
  return series.Verdict();
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int cycles = argc > 1 ? _wtoi(argv[1]) : 1000;
  const int calls = argc > 2 ? _wtoi(argv[2]) : 10000;
  const ULONGLONG start = GetTickCount64();
  const bool program = SoakTheProgram(cycles);
  const bool library = SoakTheLibrary(calls);
  std::printf("\nfigures from %s\nsoak: %s in %.0f s\n", bench::Sources().c_str(),
              program && library ? "every series within the goal" : "a series BEYOND THE GOAL",
              static_cast<double>(GetTickCount64() - start) / 1000.0);
  return 0;
}
