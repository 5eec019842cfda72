// Start-up cost of quorvel.exe against its floor (the same window with the same controls and
// manifest, no logic) and a bare one-window program, run in turn:
//   quorvel_startup_bench.exe [runs]
// For each start: the time from CreateProcess until the first window is shown, painted and
// answering, and the process's peak working set. The goal: at most 1.10 times the floor.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/unique_handle_win32.h"
#include "test_support.h"

namespace {

using namespace quorvel;
using test::NowMs;

// Handed to FindShown through the LPARAM of EnumWindows; found stays null until a window matches.
struct Search {
  DWORD processId;
  const wchar_t* className;
  HWND found;
};

// Both the process and the class must match, because another process may own a window of the same
// class. Returning FALSE ends the enumeration at the first match.
BOOL CALLBACK FindShown(HWND hwnd, LPARAM lParam) {
  auto* search = reinterpret_cast<Search*>(lParam);
  DWORD processId = 0;
  GetWindowThreadProcessId(hwnd, &processId);
  wchar_t className[64] = {};
  GetClassNameW(hwnd, className, 64);
  if (processId == search->processId && IsWindowVisible(hwnd) &&
      wcscmp(className, search->className) == 0) {
    search->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

struct Sample {
  double ms;
  double peakMiB;
};

// Starts the program, polls for its window, then kills it. The sample is filled only when true is
// returned; a failed start or no window within 20 s gives false.
bool Measure(const std::wstring& exe, const std::wstring& folder, const wchar_t* className,
             Sample& sample) {
  // CreateProcessW may write to its command line, so it needs a mutable buffer; the quotes keep a
  // path with spaces as one argument.
  std::wstring commandLine = L"\"" + exe + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info{};
  const double start = NowMs();
  if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      folder.c_str(), &startup, &info)) {
    return false;
  }
  const UniqueHandle process(info.hProcess);
  const UniqueHandle thread(info.hThread);
  Search search{info.dwProcessId, className, nullptr};
  while (search.found == nullptr && NowMs() - start < 20000) {
    EnumWindows(FindShown, reinterpret_cast<LPARAM>(&search));
    // The pause keeps the polling from taking a core from the program being timed, at the cost of
    // seeing the window slightly late.
    if (search.found == nullptr) {
      Sleep(1);
    }
  }
  bool ok = search.found != nullptr;
  if (ok) {
    // The window's thread paints before it reads its next message.
    DWORD_PTR result = 0;
    SendMessageTimeoutW(search.found, WM_NULL, 0, 0, SMTO_NORMAL, 20000, &result);
    sample.ms = NowMs() - start;
    // Read after the clock has stopped, so the query adds nothing to ms, and before the process is
    // ended.
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof(counters);
    GetProcessMemoryInfo(process.Get(), &counters, sizeof(counters));
    sample.peakMiB = static_cast<double>(counters.PeakWorkingSetSize) / (1024.0 * 1024.0);
  }
  TerminateProcess(process.Get(), 0);
  // TerminateProcess returns before the process is gone; waiting keeps it from overlapping the
  // next start.
  WaitForSingleObject(process.Get(), 20000);
  return ok;
}

// Takes a copy because sorting would reorder the caller's samples. An even count gives the upper
// middle value: of 12, index 6, the seventh smallest.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// Joins the two 32-bit halves: high 1 and low 0 give 4294967296. If the query fails, the zeroed
// data gives 0.
long long FileSize(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data);
  return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

struct Program {
  const wchar_t* file;
  const wchar_t* windowClass;
  const char* label;
  std::vector<double> ms;
  std::vector<double> peakMiB;
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // At least one run, so the medians below have a sample; text that is no number reads as 0 and
  // becomes 1.
  const int runs = argc > 1 ? std::max(1, _wtoi(argv[1])) : 12;
  test::TempFolder folder;
  // The ratios at the end pick these by index, so the order matters.
  Program programs[] = {
      {L"quorvel.exe", L"QuorvelComSet", "quorvel.exe", {}, {}},
      {L"comset_floor.exe", L"QuorvelComSetFloor", "floor: same window, no logic", {}, {}},
      {L"bare_window.exe", L"BareWindow", "bare window", {}, {}},
  };
  for (const Program& program : programs) {
    folder.CopyFromBuild(program.file);
  }
  folder.CopyFromBuild(L"ZVNTCOM.DLL");

  Sample warmUp{};
  // The result is dropped: this start takes one-off costs, such as loading system DLLs from disk,
  // out of the measured runs.
  Measure(folder.File(L"bare_window.exe"), folder.Path(), L"BareWindow", warmUp);
  for (int i = 0; i < runs; ++i) {
    // Taking the programs in turn spreads a drift in machine load over all three.
    for (Program& program : programs) {
      Sample sample{};
      if (!Measure(folder.File(program.file), folder.Path(), program.windowClass, sample)) {
        std::fprintf(stderr, "startup bench: %ls showed no window\n", program.file);
        return 1;
      }
      program.ms.push_back(sample.ms);
      program.peakMiB.push_back(sample.peakMiB);
    }
  }
  std::printf("start-up to the first painted window, medians of %d runs each\n", runs);
  for (const Program& program : programs) {
    std::printf("  %-30s %7.1f ms   peak working set %6.1f MiB\n", program.label,
                Median(program.ms), Median(program.peakMiB));
  }
  // Divides medians, not single runs: 33 ms against 30 ms gives 1.10.
  const auto ratio = [](const std::vector<double>& a, const std::vector<double>& b) {
    return Median(a) / Median(b);
  };
  const Program& tool = programs[0];
  std::printf("  quorvel.exe / floor            %7.2f      %6.2f   (goal: at most 1.10 each)\n",
              ratio(tool.ms, programs[1].ms), ratio(tool.peakMiB, programs[1].peakMiB));
  std::printf("  quorvel.exe / bare window      %7.2f      %6.2f\n", ratio(tool.ms, programs[2].ms),
              ratio(tool.peakMiB, programs[2].peakMiB));
  std::printf("  quorvel.exe size %lld bytes\n", FileSize(folder.File(L"quorvel.exe")));
  return 0;
}
