// What `quorvelc set` adds to the library's own calls, per change:
//   quorvelc_set_bench.exe [runs]
// quorvelc makes one command per process, and a process start under Wine costs far more than the
// figure sought, so the command is run here, in-process, as the program runs it: its own logic
// and system side (RunConsoleCommand, SystemConsolePlatform, ConsolePump) over the stand-in
// library bound by the program's own binding, on a port with one axis and no set-up time. Each
// run is one `set` with three changes: the axis number (0 to 5, or back), the baud rate and the
// response delay; the runs alternate direction, so every change is a real one.
// A run is timed from the platform's creation to its end, RunConsoleCommand in between: the
// search, the changes with their "V5" and read-backs, the close and the output text — all that
// quorvelc does between loading the library and printing. Every export call goes through the call
// guard, as in quorvelc, and below it through a table that times it; the program's part of a run
// (the guard's included) is its time minus the time spent inside the exports in that same run:
// the stand-in's own work (it rewrites its state file at each "V5") is the noisiest part of a
// run and so drops out. Per change is that divided by three; the
// fixed part (search, query, close, output) is charged to the changes as well.
// With --log each change's line is also written and flushed to the disk, as the program does;
// that variant is shown on its own. So is --trace, every call traced into a file as quorvelc
// does it (the trace opened at the start of each run); without it, the trace is off, as it
// normally is.
// The floor: the same calls with the same arguments made straight to the stand-in, no logic;
// checked once to call the same exports in the same order as the command. (command - floor) / 3
// from the medians is printed beside, as a cross-check of the in-run subtraction. The timing costs
// two clock readings per call; their cost is printed, not subtracted.
#include <windows.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "axis/axis_commands.h"
#include "bus/zvnt_call_guard.h"
#include "bus/zvnt_library.h"
#include "bus/zvnt_trace.h"
#include "console/commissioning.h"
#include "console/console_platform_win32.h"
#include "test_support.h"

namespace {

using namespace quorvel;
using test::NowMs;

// The stand-in's table; what the timed table has seen since the last reset.
const ZvntApi* real = nullptr;
double insideMs = 0;
std::vector<std::string>* recorded = nullptr;

struct ExportName {
#define QUORVEL_BENCH_NAME(field, exportName, type) static constexpr char field[] = exportName;
  QUORVEL_ZVNT_EXPORTS(QUORVEL_BENCH_NAME)
#undef QUORVEL_BENCH_NAME
};

template <auto Field, const char* Name, typename... Args>
int32_t ZVNT_CALL Timed(Args... args) {
  const double start = NowMs();
  const int32_t result = (real->*Field)(args...);
  insideMs += NowMs() - start;
  if (recorded != nullptr) {
    recorded->push_back(Name);
  }
  return result;
}

ZvntApi TimedApi() {
  ZvntApi api;
#define QUORVEL_BENCH_TIMED(field, exportName, type) \
  api.field = &Timed<&ZvntApi::field, ExportName::field>;
  QUORVEL_ZVNT_EXPORTS(QUORVEL_BENCH_TIMED)
#undef QUORVEL_BENCH_TIMED
  return api;
}

// One direction of the round trip; the next run goes back.
struct Target {
  int32_t from;
  int32_t to;
  const wchar_t* baudRate;
  int32_t baudCode;
  int32_t delay;
};
constexpr std::array kTargets = {Target{0, 5, L"57600", 19, 20}, Target{5, 0, L"9600", 4, 255}};

// The calls that command makes, in its order and with its arguments, and nothing else. False
// when a call whose result the command examines did not succeed.
bool RawSet(const ZvntApi& api, const Target& t) {
  std::array<int32_t, 17> search{};
  search.fill(-1);
  search[16] = 0;
  std::array<int16_t, 17> axes{};
  std::array<uint8_t, 5> buffer{};
  int32_t status = 0;
  int32_t value = 0;
  int32_t reply1 = 0;
  int32_t reply2 = 0;
  bool ok = true;
  const auto expect = [&ok](int32_t result) { ok = ok && result == kZvntOk; };
  const auto readBack = [&](int32_t axis) {
    expect(api.load_param(axis));
    expect(api.read_svmem(axis, kAddressBaudCode, &value));
    expect(api.read_svmem(axis, kAddressResponseDelay, &value));
  };
  const auto change = [&](int32_t address, int32_t newValue) {
    value = newValue;
    expect(api.write_svmem(t.to, address, &value));
    expect(api.memcmd_form3("V5", t.to, 0, 0, &value, &status));
    readBack(t.to);
  };

  api.reopen_zvnt();
  expect(api.init_zvnt_config("COM1", 20, 3, 0, 0, search.data()));
  ok = ok && api.get_zvnt_state() == kZvntStateConnected;
  expect(api.get_axes(axes.data()));
  expect(api.get_axes(axes.data()));
  expect(api.memcmd_form1("Q1", t.from, 0, 0, buffer.data(), &status));
  expect(api.read_svmem(t.from, kAddressBaudCode, &value));
  expect(api.read_svmem(t.from, kAddressResponseDelay, &value));
  const std::string renumber = "xs" + std::to_string(t.to) + "00000000";
  api.cmd_unform(t.from, 1, renumber.c_str(), &reply1, &reply2);
  api.exchg_2axes(t.from, t.to);
  api.memcmd_form3("V5", t.to, 0, 0, &value, &status);
  expect(api.memcmd_form3("V5", t.to, 0, 0, &value, &status));
  readBack(t.to);
  expect(api.memcmd_form1("Q1", t.to, 0, 0, buffer.data(), &status));
  change(kAddressBaudCode, t.baudCode);
  change(kAddressResponseDelay, t.delay);
  api.close_zvnt_brk();
  return ok;
}

ConsoleArgs SetArgs(const Target& t, const std::wstring& logFile,
                    const std::wstring& traceFile = L"") {
  std::vector<std::wstring> words = {L"set",
                                     L"--port",
                                     L"COM1",
                                     L"--axis",
                                     std::to_wstring(t.from),
                                     L"--new-axis",
                                     std::to_wstring(t.to),
                                     L"--baud",
                                     t.baudRate,
                                     L"--delay",
                                     std::to_wstring(t.delay),
                                     L"--json"};
  if (!logFile.empty()) {
    words.insert(words.end(), {L"--log", logFile});
  }
  if (!traceFile.empty()) {
    words.insert(words.end(), {L"--trace", traceFile});
  }
  return *ParseConsoleArgs(words).args;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

constexpr int kChanges = 3;

struct Timing {
  double totalMs = 0;
  double insideMs = 0;
  double logMs = 0;  // appending the change log's lines, part of totalMs - insideMs
};

// False, with the reason printed, unless all three changes were verified.
bool RunCommand(const ConsoleArgs& args, ZvntCallGuard& guard, Timing& timing) {
  insideMs = 0;
  timing = Timing{};
  ConsoleResult result;
  const ZvntApi& timed = guard.Api();
  const double start = NowMs();
  {
    std::optional<ZvntTrace> trace;
    if (!args.traceFile.empty()) {
      trace.emplace(OpenTraceFile(args.traceFile), SystemTraceClock());
      guard.SetTrace(&*trace);
    }
    ConsolePump pump;
    SystemConsolePlatform platform;
    ConsolePlatform& system = platform.Platform();
    system.appendLog = [&timing, append = system.appendLog](const std::string& line) {
      const double appendStart = NowMs();
      const LogWrite written = append(line);
      timing.logMs += NowMs() - appendStart;
      return written;
    };
    result = RunConsoleCommand(args, &timed, pump, system);
    guard.SetTrace(nullptr);
    if (trace && trace->Failed()) {
      std::fputs("quorvelc set bench: the trace could not be written\n", stderr);
      return false;
    }
  }
  timing.totalMs = NowMs() - start;
  timing.insideMs = insideMs;
  if (result.exitCode != exit_code::kDone ||
      Count(result.out, R"("outcome":"verified")") != size_t{kChanges}) {
    std::fprintf(stderr, "quorvelc set bench: the command did not verify three changes:\n%s%s",
                 result.out.c_str(), result.err.c_str());
    return false;
  }
  return true;
}

double Quantile(std::vector<double> values, double q) {
  if (values.empty()) {
    return 0;
  }
  std::sort(values.begin(), values.end());
  const auto rank = static_cast<size_t>(std::ceil(q * static_cast<double>(values.size())));
  return values[std::clamp<size_t>(rank, 1, values.size()) - 1];
}

struct Variant {
  Variant(const char* aTitle, std::wstring aLogFile, std::wstring aTraceFile = L"")
      : title(aTitle), logFile(std::move(aLogFile)), traceFile(std::move(aTraceFile)) {}
  const char* title;
  std::wstring logFile;
  std::wstring traceFile;
  std::vector<double> totalMs;
  std::vector<double> insideMs;
  std::vector<double> besidePerChangeMs;
  std::vector<double> logPerChangeMs;
};

void Row(const char* label, const std::vector<double>& ms, const char* goal = "") {
  std::printf("  %-50s %9.3f %9.3f ms%s\n", label, Quantile(ms, 0.5), Quantile(ms, 0.9), goal);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int runs = argc > 1 ? std::max(1, _wtoi(argv[1])) : 200;

  test::TempFolder folder;
  folder.CopyFromBuild(L"ZVNTCOM.DLL");
  test::WriteBytes(folder.File(L"zvntsim.cfg"), "setup 0 passes\naxis COM1 0 9=4 12=255\n");
  ZvntLibrary library;
  if (library.Load(folder.Path()).status != ZvntLoadStatus::Loaded) {
    std::fputs("quorvelc set bench: cannot load the stand-in library\n", stderr);
    return 1;
  }
  real = &library.Api();
  ZvntCallGuard guard(TimedApi());
  const ZvntApi& timed = guard.Api();

  Variant variants[] = {
      {"set --json", L""},
      {"set --json --log F (each line flushed to the disk)", folder.File(L"changes.jsonl")},
      {"set --json --trace F (every call traced)", L"", folder.File(L"service.log")},
  };
  size_t next = 0;
  const auto nextTarget = [&next]() -> const Target& { return kTargets[next++ % kTargets.size()]; };

  // The floor must call what the command calls.
  std::vector<std::string> commandCalls;
  std::vector<std::string> rawCalls;
  Timing timing;
  recorded = &commandCalls;
  const bool commandOk = RunCommand(SetArgs(nextTarget(), L""), guard, timing);
  recorded = &rawCalls;
  const bool rawOk = RawSet(timed, nextTarget());
  recorded = nullptr;
  if (!commandOk || !rawOk || commandCalls != rawCalls) {
    std::fprintf(stderr, "quorvelc set bench: the floor's %zu calls are not the command's %zu\n",
                 rawCalls.size(), commandCalls.size());
    return 1;
  }

  std::vector<double> floorMs;
  for (int run = -4; run < runs; ++run) {
    const bool warmUp = run < 0;
    for (Variant& variant : variants) {
      if (!RunCommand(SetArgs(nextTarget(), variant.logFile, variant.traceFile), guard, timing)) {
        return 1;
      }
      if (!warmUp) {
        variant.totalMs.push_back(timing.totalMs);
        variant.insideMs.push_back(timing.insideMs);
        variant.besidePerChangeMs.push_back((timing.totalMs - timing.insideMs) / kChanges);
        variant.logPerChangeMs.push_back(timing.logMs / kChanges);
      }
    }
    const double start = NowMs();
    const bool ok = RawSet(*real, nextTarget());
    const double ms = NowMs() - start;
    if (!ok) {
      std::fputs("quorvelc set bench: a call of the floor failed\n", stderr);
      return 1;
    }
    if (!warmUp) {
      floorMs.push_back(ms);
    }
  }

  constexpr int kReadings = 100000;
  const double clockStart = NowMs();
  for (int i = 0; i < kReadings; ++i) {
    NowMs();
  }
  const double clockNs = (NowMs() - clockStart) * 1e6 / kReadings;

  std::printf(
      "quorvelc set on a one-axis COM1 with no set-up time: %d runs of each, 3 changes per run\n"
      "(axis number, baud rate, response delay), every library call timed\n"
      "                                                       median       p90\n",
      runs);
  for (const Variant& variant : variants) {
    std::printf("  %s\n", variant.title);
    Row("  library loaded to bus closed", variant.totalMs);
    Row("  inside the library's calls", variant.insideMs);
    Row("  beside the library, per change", variant.besidePerChangeMs, "   (goal: at most 1 ms)");
    if (!variant.logFile.empty()) {
      Row("    of which writing its log line", variant.logPerChangeMs);
    }
  }
  Row(("floor: the same " + std::to_string(rawCalls.size()) + " calls, straight to the library")
          .c_str(),
      floorMs);
  std::printf("cross-check from the medians, (command - floor) / 3:");
  for (const Variant& variant : variants) {
    std::printf(" %.3f ms", (Quantile(variant.totalMs, 0.5) - Quantile(floorMs, 0.5)) / kChanges);
  }
  std::printf("\n  (rough: the runs are apart, so the library's own spread is in it)");
  // About half of each reading falls outside the timed call it belongs to.
  std::printf(
      "\nthe timing itself: %zu clock readings of %.0f ns per run, at most %.3f ms per change "
      "of the figures beside the library\n",
      2 * rawCalls.size(), clockNs,
      2.0 * static_cast<double>(rawCalls.size()) * clockNs / 1e6 / kChanges);
  return 0;
}
