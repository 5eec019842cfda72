// quorvelc's whole run, from process start to exit, each beside its floor:
//   quorvelc_start_bench.exe [runs]
// `quorvelc help`, which loads no library, against print_line_floor.exe, a console program that
// only prints a line: what the program costs before it does anything (the system libraries it
// binds at start, its own start-up). `quorvelc show --port COM1 --axis 0` (the library loaded,
// the search, the query and read-back of one axis, the close, its line printed) against
// load_library_floor.exe, which loads the same library by its full path, binds one export and
// ends. All stand beside the stand-in library (one axis on COM1, no set-up time) in a folder of
// their own and are started the same way: CreateProcess with no console, output into files
// (Wine's helper processes would hold a pipe open past the program's end), each timed from
// CreateProcess until its process has ended. Each program and its floor are started in turn, as
// pairs, the floor first every other time; one pair first, not counted. Prints the median, the
// quickest and the slowest start of each, and the ratio of medians and of the quickest.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/unique_handle_win32.h"
#include "test_support.h"

namespace {

using namespace quorvel;
using test::NowMs;

struct Program {
  const char* label;
  const wchar_t* file;
  const wchar_t* arguments;
  // What its standard output starts with when it did its work.
  const char* outputStart;
  std::vector<double> ms;
};

// The time from start to exit; a negative value, with the reason printed, when the program could
// not be started, did not end, or ended otherwise than with its work done.
double TimedRun(const test::TempFolder& folder, const Program& program, unsigned run) {
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  const std::wstring outPath = folder.File(L"stdout-" + std::to_wstring(run) + L".txt");
  const std::wstring errPath = folder.File(L"stderr-" + std::to_wstring(run) + L".txt");
  const UniqueHandle out(CreateFileW(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                     CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  const UniqueHandle err(CreateFileW(errPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                     CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!out || !err) {
    std::fputs("quorvelc start bench: cannot create the output files\n", stderr);
    return -1;
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = out.Get();
  startup.hStdError = err.Get();
  std::wstring commandLine = L"\"" + folder.File(program.file) + L"\" " + program.arguments;
  PROCESS_INFORMATION info{};
  const double start = NowMs();
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                      nullptr, folder.Path().c_str(), &startup, &info)) {
    std::fprintf(stderr, "quorvelc start bench: cannot start %ls\n", program.file);
    return -1;
  }
  const UniqueHandle process(info.hProcess);
  const UniqueHandle thread(info.hThread);
  const bool ended =
      WaitForSingleObject(process.Get(), test::ScaledTimeout(60000)) == WAIT_OBJECT_0;
  const double ms = NowMs() - start;
  if (!ended) {
    TerminateProcess(process.Get(), 99);
    WaitForSingleObject(process.Get(), 10000);
    std::fprintf(stderr, "quorvelc start bench: %ls did not end\n", program.file);
    return -1;
  }
  DWORD exitCode = STILL_ACTIVE;
  GetExitCodeProcess(process.Get(), &exitCode);
  const std::string output = test::ReadBytes(outPath);
  if (exitCode != 0 || output.rfind(program.outputStart, 0) != 0) {
    std::fprintf(stderr, "quorvelc start bench: %ls ended with %lu:\n%s%s", program.file, exitCode,
                 output.c_str(), test::ReadBytes(errPath).c_str());
    return -1;
  }
  return ms;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

double Best(const std::vector<double>& values) {
  return *std::min_element(values.begin(), values.end());
}

}  // namespace

// A program beside its floor, started in turn.
struct Pair {
  Program subject;
  Program floor;
  const char* ratioLabel;
};

int wmain(int argc, wchar_t** argv) {
  const int runs = argc > 1 ? std::max(1, _wtoi(argv[1])) : 20;
  test::TempFolder folder;
  folder.CopyFromBuild(L"quorvelc.exe");
  folder.CopyFromBuild(L"print_line_floor.exe");
  folder.CopyFromBuild(L"load_library_floor.exe");
  folder.CopyFromBuild(L"ZVNTCOM.DLL");
  test::WriteBytes(folder.File(L"zvntsim.cfg"), "setup 0 passes\naxis COM1 0 9=4 12=255\n");

  Pair pairs[] = {
      {{"quorvelc help", L"quorvelc.exe", L"help", "quorvelc: ", {}},
       {"floor: print a line", L"print_line_floor.exe", L"", "quorvelc: ", {}},
       "quorvelc help / floor"},
      {{"quorvelc show --port COM1 --axis 0",
        L"quorvelc.exe",
        L"show --port COM1 --axis 0",
        "axis 0 on COM1: baud rate 9600 bps",
        {}},
       {"floor: load the library, bind one export", L"load_library_floor.exe", L"", "", {}},
       "quorvelc show / floor"},
  };
  unsigned started = 0;
  for (Pair& pair : pairs) {
    for (int run = -1; run < runs; ++run) {
      // Each goes first every other time: a start right after another may pay for its end.
      Program* order[] = {&pair.subject, &pair.floor};
      if (run % 2 != 0) {
        std::swap(order[0], order[1]);
      }
      for (Program* program : order) {
        const double ms = TimedRun(folder, *program, ++started);
        if (ms < 0) {
          return 1;
        }
        if (run >= 0) {
          program->ms.push_back(ms);
        }
      }
    }
  }

  std::printf("process start to exit under Wine, %d pairs each, one axis on COM1, no set-up time\n",
              runs);
  std::printf("                                               median      min      max\n");
  for (const Pair& pair : pairs) {
    for (const Program* program : {&pair.subject, &pair.floor}) {
      std::printf("  %-42s %8.1f %8.1f %8.1f ms\n", program->label, Median(program->ms),
                  Best(program->ms), *std::max_element(program->ms.begin(), program->ms.end()));
    }
    // The quickest runs too: on a busy machine they show the programs' cost without the waits.
    std::printf("  %-42s %8.2f %8.2f\n", pair.ratioLabel,
                Median(pair.subject.ms) / Median(pair.floor.ms),
                Best(pair.subject.ms) / Best(pair.floor.ms));
  }
  return 0;
}
