// Start-up cost of quorvel.exe against a bare one-window program, run alternately:
//   quorvel_startup_bench.exe [runs]
// For each start: the time from CreateProcess until the first window is shown, painted and
// answering, and the process's peak working set.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

using namespace quorvel;

double NowMs() {
  LARGE_INTEGER counter, frequency;
  QueryPerformanceCounter(&counter);
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(counter.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

struct Search {
  DWORD processId;
  const wchar_t* className;
  HWND found;
};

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

bool Measure(const std::wstring& exe, const std::wstring& folder, const wchar_t* className,
             Sample& sample) {
  std::wstring commandLine = L"\"" + exe + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info{};
  const double start = NowMs();
  if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      folder.c_str(), &startup, &info)) {
    return false;
  }
  Search search{info.dwProcessId, className, nullptr};
  while (search.found == nullptr && NowMs() - start < 20000) {
    EnumWindows(FindShown, reinterpret_cast<LPARAM>(&search));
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
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof(counters);
    GetProcessMemoryInfo(info.hProcess, &counters, sizeof(counters));
    sample.peakMiB = static_cast<double>(counters.PeakWorkingSetSize) / (1024.0 * 1024.0);
  }
  TerminateProcess(info.hProcess, 0);
  WaitForSingleObject(info.hProcess, 20000);
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  return ok;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

long long FileSize(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data);
  return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int runs = argc > 1 ? std::max(1, _wtoi(argv[1])) : 12;
  test::TempFolder folder;
  folder.CopyFromBuild(L"quorvel.exe");
  folder.CopyFromBuild(L"ZVNTCOM.DLL");
  folder.CopyFromBuild(L"bare_window.exe");

  std::vector<double> toolMs, toolMiB, bareMs, bareMiB;
  Sample warmUp{};
  Measure(folder.File(L"bare_window.exe"), folder.Path(), L"BareWindow", warmUp);
  for (int i = 0; i < runs; ++i) {
    Sample sample{};
    if (!Measure(folder.File(L"quorvel.exe"), folder.Path(), L"QuorvelComSet", sample)) {
      std::fputs("startup bench: quorvel.exe showed no window\n", stderr);
      return 1;
    }
    toolMs.push_back(sample.ms);
    toolMiB.push_back(sample.peakMiB);
    if (!Measure(folder.File(L"bare_window.exe"), folder.Path(), L"BareWindow", sample)) {
      std::fputs("startup bench: bare_window.exe showed no window\n", stderr);
      return 1;
    }
    bareMs.push_back(sample.ms);
    bareMiB.push_back(sample.peakMiB);
  }
  const double toolTime = Median(toolMs), bareTime = Median(bareMs);
  const double toolPeak = Median(toolMiB), barePeak = Median(bareMiB);
  std::printf("start-up to the first painted window, medians of %d runs each\n", runs);
  std::printf("  quorvel.exe      %7.1f ms   peak working set %6.1f MiB\n", toolTime, toolPeak);
  std::printf("  bare window      %7.1f ms   peak working set %6.1f MiB\n", bareTime, barePeak);
  std::printf("  ratio            %7.2f      %6.2f\n", toolTime / bareTime, toolPeak / barePeak);
  std::printf("  quorvel.exe size %lld bytes\n", FileSize(folder.File(L"quorvel.exe")));
  return 0;
}
