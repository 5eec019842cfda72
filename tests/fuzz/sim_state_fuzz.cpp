// The stand-in's state file (zvntsim.state), which the library rewrites and reads at every
// start: a damaged one must cost only its damaged lines, and what it holds must read back.
// Input: the file's bytes.
#include "sim_config.h"
#include "sim_session.h"
#include "sim_state.h"

namespace zvntsim {
namespace {

// Axes on COM1 to COM12, COM42, COM99, COM100 and COM255, so that stored lines for those find an
// axis; lines for the other ports are left out.
constexpr const char* kBus =
    "setup 2 passes\n"
    "axis COM1 0\naxis COM2 3\naxis COM2 A\naxis COM3 F 9=19\naxis COM4 1\naxis COM4 2\n"
    "axis COM5 5\naxis COM6 6\naxis COM7 7\naxis COM8 8\naxis COM9 9\n"
    "axis COM10 1\naxis COM11 B\naxis COM12 C\naxis COM42 1\naxis COM99 9\naxis COM100 4\n"
    "axis COM255 E\n";

void CheckRoundTrip(const StateResult& parsed, std::string_view text) {
  QUORVEL_FUZZ_CHECK(parsed.notes.size() <= splitLines(text).size());
  for (const StoredAxis& axis : parsed.axes) {
    QUORVEL_FUZZ_CHECK(axis.port >= 0 && axis.port < kPortCount);
    QUORVEL_FUZZ_CHECK(axis.identity >= 0 && axis.identity < kAxisCount);
    QUORVEL_FUZZ_CHECK(axis.number >= 0 && axis.number < kAxisCount);
  }
  const StateResult again = parseState(formatState(parsed.axes));
  QUORVEL_FUZZ_CHECK(again.notes.empty());
  QUORVEL_FUZZ_CHECK(again.axes.size() == parsed.axes.size());
  for (size_t i = 0; i < parsed.axes.size(); ++i) {
    QUORVEL_FUZZ_CHECK(again.axes[i].port == parsed.axes[i].port);
    QUORVEL_FUZZ_CHECK(again.axes[i].identity == parsed.axes[i].identity);
    QUORVEL_FUZZ_CHECK(again.axes[i].number == parsed.axes[i].number);
    QUORVEL_FUZZ_CHECK(again.axes[i].memory == parsed.axes[i].memory);
  }
}

}  // namespace
}  // namespace zvntsim

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zvntsim;
  const std::string text(reinterpret_cast<const char*>(data), size);
  CheckRoundTrip(parseState(text), text);

  static const SimConfig bus = parseConfig(kBus).config;
  testing::SimHarness h(kBus);
  h.disk.files[(testing::kFolder / kStateFileName).string()] = text;
  h.restart();
  fuzz::CheckStoredSurviveARestart(h, fuzz::UseEveryPort(h, bus, -100));
  return 0;
}
