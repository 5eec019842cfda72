// What `quorvelc ping` costs per query beside the library's own time:
//   quorvelc_ping_bench.exe [runs] [queries]
// The command runs in-process, as quorvelc runs it (RunConsoleCommand, SystemConsolePlatform with
// its performance counter, ConsolePump) over the stand-in library on a port with one axis and no
// set-up time: `ping --count N` and `ping --count 2N` in each run. The floor is the same calls
// made straight to the library, back to back: the search's, N (or 2N) times "Q1", the close.
// The search, the close and the output cost the same for N and 2N queries, so the difference of
// the two, divided by N, is one query's cost: through ping and straight to the library, both
// measured in the same run; the figures are medians over the runs, and their ratio.
#include <windows.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "bus/zvnt_library.h"
#include "console/commissioning.h"
#include "console/console_platform_win32.h"
#include "test_support.h"

namespace {

using namespace quorvel;
using test::NowMs;

bool RawPing(const ZvntApi& api, int queries) {
  std::array<int32_t, 17> search{};
  search.fill(-1);
  search[16] = 0;
  std::array<int16_t, 17> axes{};
  std::array<uint8_t, 5> buffer{};
  int32_t status = 0;
  bool ok = true;
  api.reopen_zvnt();
  ok = ok && api.init_zvnt_config("COM1", 20, 3, 0, 0, search.data()) == kZvntOk;
  ok = ok && api.get_zvnt_state() == kZvntStateConnected;
  ok = ok && api.get_axes(axes.data()) == kZvntOk;
  ok = ok && api.get_axes(axes.data()) == kZvntOk;
  for (int i = 0; i < queries; ++i) {
    ok = ok && api.memcmd_form1("Q1", 0, 0, 0, buffer.data(), &status) == kZvntOk;
  }
  api.close_zvnt_brk();
  return ok;
}

bool CommandPing(const ZvntApi& api, const ConsoleArgs& args) {
  ConsolePump pump;
  SystemConsolePlatform platform;
  const ConsoleResult result = RunConsoleCommand(args, &api, pump, platform.Platform());
  if (result.exitCode != exit_code::kDone) {
    std::fprintf(stderr, "quorvelc ping bench: the command failed:\n%s%s", result.out.c_str(),
                 result.err.c_str());
    return false;
  }
  return true;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[(values.size() - 1) / 2];
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int runs = argc > 1 ? std::max(1, _wtoi(argv[1])) : 20;
  const int queries = argc > 2 ? std::clamp(_wtoi(argv[2]), 1, 50000) : 20000;

  test::TempFolder folder;
  folder.CopyFromBuild(L"ZVNTCOM.DLL");
  test::WriteBytes(folder.File(L"zvntsim.cfg"), "setup 0 passes\naxis COM1 0 9=4 12=255\n");
  ZvntLibrary library;
  if (library.Load(folder.Path()).status != ZvntLoadStatus::Loaded) {
    std::fputs("quorvelc ping bench: cannot load the stand-in library\n", stderr);
    return 1;
  }
  const ZvntApi& api = library.Api();
  const auto parse = ParseConsoleArgs({L"ping", L"--port", L"COM1", L"--axis", L"0", L"--count",
                                       std::to_wstring(queries), L"--json"});
  if (!parse.args) {
    std::fprintf(stderr, "quorvelc ping bench: %s\n", parse.error.c_str());
    return 1;
  }

  const auto parse2 = ParseConsoleArgs({L"ping", L"--port", L"COM1", L"--axis", L"0",
                                        L"--count", std::to_wstring(2 * queries), L"--json"});
  if (!parse2.args) {
    std::fprintf(stderr, "quorvelc ping bench: %s\n", parse2.error.c_str());
    return 1;
  }

  std::vector<double> commandMs;
  std::vector<double> perQueryMs;
  std::vector<double> floorPerQueryMs;
  for (int run = -2; run < runs; ++run) {
    double start = NowMs();
    const bool once = CommandPing(api, *parse.args);
    const double command = NowMs() - start;
    start = NowMs();
    const bool twice = CommandPing(api, *parse2.args);
    const double command2 = NowMs() - start;
    start = NowMs();
    const bool rawOnce = RawPing(api, queries);
    const double floor = NowMs() - start;
    start = NowMs();
    const bool rawTwice = RawPing(api, 2 * queries);
    const double floor2 = NowMs() - start;
    if (!once || !twice || !rawOnce || !rawTwice) {
      std::fputs("quorvelc ping bench: a run failed\n", stderr);
      return 1;
    }
    if (run >= 0) {
      commandMs.push_back(command);
      perQueryMs.push_back((command2 - command) / queries);
      floorPerQueryMs.push_back((floor2 - floor) / queries);
    }
  }

  const double perQuery = Median(perQueryMs);
  const double floorPerQuery = Median(floorPerQueryMs);
  std::printf(
      "quorvelc ping on a one-axis COM1 with no set-up time: %d runs, %d and %d queries each\n"
      "                                                               median\n"
      "  ping --count %-6d, library loaded to output                %10.3f ms\n"
      "  one query through ping (the count's difference)             %10.4f ms\n"
      "  one query straight to the library (floor)                   %10.4f ms\n"
      "  ping's own per query, beside the library                    %10.4f ms\n"
      "  ratio through ping / floor                                  %10.2f\n",
      runs, queries, 2 * queries, queries, Median(commandMs), perQuery, floorPerQuery,
      perQuery - floorPerQuery, floorPerQuery > 0 ? perQuery / floorPerQuery : 0.0);
  return 0;
}
