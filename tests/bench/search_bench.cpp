// How the search treats the machine and the window while the bus sets up:
//   quorvel_search_bench.exe [setup-ms] [longer-setup-ms] [steps ...]
// First, for a library that sets up one step per call (3,000 and 16,383 steps unless told), the
// time to connect as the window program searches (every call through the call guard, which
// repaints the windows after each) and as quorvelc does (the guard alone), each beside its floor:
// the same calls made straight to the library in a tight loop.
// Then, for a library that sets up by itself:
// Prints, for a search of each set-up (2 s and 6 s unless told), the process CPU time spent in
// the search, the number of polling passes and the wall time; then the polling's own share of a
// core: the difference of the two searches' CPU times over the difference of their wall times,
// which leaves out what every search spends once (opening the bus, showing the result). Then a
// third search of the shorter set-up measures how fast the window answers WM_NULL from another
// thread meanwhile. Its CPU time is not counted: answering some 180 sent messages a second costs
// the window's thread more than the polling does, and would hide what the polling spends.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "app/app_win32.h"
#include "bus/kel_wrapper.h"
#include "bus/zvnt_call_guard.h"
#include "bus/zvnt_library.h"
#include "platform/unique_handle_win32.h"
#include "startup/repaint_win32.h"
#include "test_support.h"
#include "windows/controls_win32.h"

namespace {

using namespace quorvel;
using test::NowMs;

double Seconds(const FILETIME& time) {
  ULARGE_INTEGER value;
  value.LowPart = time.dwLowDateTime;
  value.HighPart = time.dwHighDateTime;
  return static_cast<double>(value.QuadPart) / 1e7;
}

double ProcessCpuSeconds() {
  FILETIME creation, exit, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &creation, &exit, &kernel, &user);
  return Seconds(kernel) + Seconds(user);
}

double ThreadCpuSeconds(HANDLE thread) {
  FILETIME creation, exit, kernel, user;
  GetThreadTimes(thread, &creation, &exit, &kernel, &user);
  return Seconds(kernel) + Seconds(user);
}

LRESULT CALLBACK PlainProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

struct Figures {
  bool found = false;
  double wallMs = 0;
  double cpuSeconds = 0;
  uint64_t passes = 0;
  double medianAnswerMs = 0;
  double worstAnswerMs = 0;
  size_t samples = 0;
};

enum class Sampling { Off, On };

bool RunSearch(int setupMs, HWND window, ProgressBar& progress, Sampling sampling,
               Figures& figures) {
  test::TempFolder folder;
  folder.CopyFromBuild(L"ZVNTCOM.DLL");
  test::WriteBytes(folder.File(L"zvntsim.cfg"), "setup " + std::to_string(setupMs) + " ms\n");
  ZvntLibrary library;
  if (library.Load(folder.Path()).status != ZvntLoadStatus::Loaded) {
    std::fputs("search bench: cannot load the stand-in library\n", stderr);
    return false;
  }

  // Sampled only while the search runs: before it the bench's own thread is not pumping.
  std::atomic<bool> searching{false};
  std::atomic<bool> done{false};
  std::vector<double> answers;
  HANDLE samplerHandle = nullptr;
  std::thread sampler([&] {
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &samplerHandle, 0,
                    FALSE, DUPLICATE_SAME_ACCESS);
    while (!done) {
      if (searching && sampling == Sampling::On) {
        const double start = NowMs();
        DWORD_PTR result = 0;
        SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &result);
        if (searching) {
          answers.push_back(NowMs() - start);
        }
      }
      Sleep(5);
    }
  });

  // As the window program calls the library: through the call guard and its repaints.
  ZvntCallGuard guard(library.Api());
  guard.SetAfterCall(RepaintBetweenCalls(50));
  Win32EventPump pump;
  KelWrapper bus(guard.Api(), pump);
  Sleep(100);
  const double cpuBefore = ProcessCpuSeconds();
  const double wallStart = NowMs();
  searching = true;
  figures.found = bus.SearchBus(ComPort{1}, progress);
  searching = false;
  figures.wallMs = NowMs() - wallStart;
  const double cpuAfter = ProcessCpuSeconds();
  done = true;
  sampler.join();
  const UniqueHandle samplerThread(samplerHandle);
  const double samplerCpu = ThreadCpuSeconds(samplerThread.Get());
  bus.CloseBus();

  std::sort(answers.begin(), answers.end());
  figures.medianAnswerMs = answers.empty() ? 0 : answers[answers.size() / 2];
  figures.worstAnswerMs = answers.empty() ? 0 : answers.back();
  figures.samples = answers.size();
  figures.cpuSeconds = cpuAfter - cpuBefore - samplerCpu;
  figures.passes = bus.LastPassCount();

  std::printf("search of a %d ms set-up%s: %s\n", setupMs,
              sampling == Sampling::On ? ", the window sampled" : "",
              figures.found ? "found" : "NOT found");
  std::printf("  wall time            %8.1f ms (set-up + %.1f ms)\n", figures.wallMs,
              figures.wallMs - setupMs);
  std::printf("  polling passes       %8llu  (%.0f a second)\n",
              static_cast<unsigned long long>(figures.passes),
              static_cast<double>(figures.passes) * 1000.0 / figures.wallMs);
  if (sampling == Sampling::On) {
    std::printf("  window answer times  median %.2f ms, worst %.2f ms over %zu samples\n",
                figures.medianAnswerMs, figures.worstAnswerMs, figures.samples);
  } else {
    std::printf("  CPU of the search    %8.3f s  (%.1f %% of the wall time)\n",
                figures.cpuSeconds, 100.0 * figures.cpuSeconds * 1000.0 / figures.wallMs);
  }
  return figures.found;
}

// The stand-in set up to end at the `steps`-th call, in a folder of its own.
struct StepLibrary {
  explicit StepLibrary(int steps) {
    folder.CopyFromBuild(L"ZVNTCOM.DLL");
    test::WriteBytes(folder.File(L"zvntsim.cfg"), "setup " + std::to_string(steps) + " passes\n");
    loaded = library.Load(folder.Path()).status == ZvntLoadStatus::Loaded;
    if (!loaded) {
      std::fputs("search bench: cannot load the stand-in library\n", stderr);
    }
  }
  test::TempFolder folder;
  ZvntLibrary library;
  bool loaded = false;
};

// The least any program could take: the calls alone, back to back.
double FloorMs(int steps) {
  StepLibrary stand(steps);
  if (!stand.loaded) {
    return 0;
  }
  const ZvntApi& api = stand.library.Api();
  std::array<int32_t, 17> table{};
  table.fill(-1);
  table[16] = 0;
  api.reopen_zvnt();
  const double start = NowMs();
  while (api.init_zvnt_config("COM1", 20, 3, 0, 0, table.data()) != kZvntOk &&
         api.get_zvnt_state() != kZvntStateNoConnection) {
  }
  const double took = NowMs() - start;
  api.close_zvnt_brk();
  return took;
}

enum class Caller { Window, Console };

// From the press of Set to the search's result, as that program makes it.
double ConnectMs(int steps, Caller caller, ProgressBar& progress, uint64_t& passes) {
  StepLibrary stand(steps);
  if (!stand.loaded) {
    return 0;
  }
  ZvntCallGuard guard(stand.library.Api());
  if (caller == Caller::Window) {
    guard.SetAfterCall(RepaintBetweenCalls(50));
  }
  Win32EventPump pump;
  KelWrapper bus(guard.Api(), pump, SearchLimits{caller == Caller::Window ? 20u : 10u});
  const double start = NowMs();
  const bool found = bus.SearchBus(ComPort{1}, progress);
  const double took = NowMs() - start;
  passes = bus.LastPassCount();
  bus.CloseBus();
  if (!found) {
    std::printf("  (search ended %s after %.1f ms)\n",
                bus.LastOutcome() == SearchOutcome::TimedOut  ? "at the bound"
                : bus.LastOutcome() == SearchOutcome::Aborted ? "aborted"
                                                              : "without an axis",
                took);
  }
  return found ? took : -1;
}

void StepPerCallFigures(int steps, ProgressBar& progress) {
  const double floor = FloorMs(steps);
  uint64_t windowPasses = 0, consolePasses = 0;
  const double window = ConnectMs(steps, Caller::Window, progress, windowPasses);
  const double console = ConnectMs(steps, Caller::Console, progress, consolePasses);
  std::printf("set-up of %d steps, one per call: floor (the calls back to back) %.1f ms\n", steps,
              floor);
  for (const auto& [name, took, passes] :
       {std::tuple{"window program", window, windowPasses},
        std::tuple{"quorvelc      ", console, consolePasses}}) {
    if (took < 0) {
      std::printf("  %s NOT connected\n", name);
    } else {
      std::printf("  %s %8.1f ms  (%.0f times the floor, %llu passes)\n", name, took,
                  floor > 0 ? took / floor : 0.0, static_cast<unsigned long long>(passes));
    }
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int shortMs = argc > 1 ? _wtoi(argv[1]) : 2000;
  const int longMs = argc > 2 ? _wtoi(argv[2]) : 6000;
  std::vector<int> stepCounts;
  for (int i = 3; i < argc; ++i) {
    stepCounts.push_back(_wtoi(argv[i]));
  }
  if (stepCounts.empty()) {
    stepCounts = {3000, 16383};
  }

  const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = PlainProcedure;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"QuorvelSearchBench";
  RegisterClassW(&windowClass);
  HWND window = CreateWindowExW(0, L"QuorvelSearchBench", L"search bench", WS_OVERLAPPEDWINDOW, 100,
                                100, 400, 120, nullptr, nullptr, windowClass.hInstance, nullptr);
  ProgressBar progress;
  progress.Attach(CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD | WS_VISIBLE, 10, 40, 360, 20,
                                  window, nullptr, windowClass.hInstance, nullptr));
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);

  std::printf("goal: 3,000 steps within 3 s, 16,383 within the search's bound of 30 s\n");
  for (const int steps : stepCounts) {
    StepPerCallFigures(steps, progress);
  }

  Figures shorter, longer, sampled;
  const bool found = RunSearch(shortMs, window, progress, Sampling::Off, shorter) &&
                     RunSearch(longMs, window, progress, Sampling::Off, longer);
  if (found && longer.wallMs > shorter.wallMs) {
    const double share = (longer.cpuSeconds - shorter.cpuSeconds) * 1000.0 /
                         (longer.wallMs - shorter.wallMs);
    std::printf("polling alone (the %d ms search minus the %d ms one): %.1f %% of a core, "
                "%.0f passes a second   (goal: at most 5 %%)\n",
                longMs, shortMs, 100.0 * share,
                static_cast<double>(longer.passes - shorter.passes) * 1000.0 /
                    (longer.wallMs - shorter.wallMs));
  }
  const bool sampledFound =
      found && RunSearch(shortMs, window, progress, Sampling::On, sampled);
  DestroyWindow(window);
  return sampledFound ? 0 : 1;
}
