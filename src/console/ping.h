// quorvelc ping: "Q1", which changes nothing, sent to an axis many times, one at a time, each
// call timed around the library; what answered, what was refused, how long the answers took.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "axis/axis_steps.h"
#include "console/json_text.h"
#include "console/ping_figures.h"

namespace quorvel {

// One axis's queries so far.
struct AxisPing {
  explicit AxisPing(int32_t number = 0, bool foundBySearch = true)
      : axis(number), found(foundBySearch) {}

  int32_t axis;
  bool found;  // among the axes the search found
  uint32_t sent = 0;
  uint32_t answered = 0;
  std::map<std::string, uint32_t> refused;  // fault code: how many
  // Failed in the library with neither an answer nor a refusal (a result other than 1 or 0).
  uint32_t libraryFailures = 0;
  std::vector<double> answeredMs;  // round trips of the answered queries only

  uint32_t Lost() const { return sent - answered; }
  // "answered" (all), "flaky" (some lost), "not answering" (none answered, or not found).
  const char* Outcome() const;
};

// Sends `count` queries to the axis, one after another, unless `stop` says to stop before one;
// false when it stopped early.
bool PingAxis(const AxisSteps& steps, TickClock& clock, uint32_t count,
              const std::function<bool()>& stop, AxisPing& into);

// 0 when every query of every axis was answered; "not answering" (4) when an axis answered
// none; "flaky" (14) when some were lost.
int PingExitCode(const std::vector<AxisPing>& axes);
// Why the exit code is not 0, in one line; empty for 0.
std::string PingProblem(const std::vector<AxisPing>& axes, const std::string& port);

// What the JSON answer's list and a log line hold about one axis.
nlohmann::ordered_json PingFields(const AxisPing& ping);
// The lines a person reads: the counts, the round trips and their histogram.
std::string PingText(const AxisPing& ping, const std::string& port);

}  // namespace quorvel
