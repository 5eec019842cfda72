#include "console/ping.h"

#include "axis/axis_text.h"
#include "axis/fault_codes.h"
#include "console/exit_codes.h"

namespace quorvel {
namespace {

std::string AxisName(int32_t axis) { return ToUtf8(AxisNumberText(axis)); }

std::string Plural(uint32_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

const char* AxisPing::Outcome() const {
  if (!found || answered == 0) {
    return "not answering";
  }
  return answered == sent ? "answered" : "flaky";
}

bool PingAxis(const AxisSteps& steps, TickClock& clock, uint32_t count,
              const std::function<bool()>& stop, AxisPing& into) {
  const uint64_t perSecond = clock.PerSecond();
  for (uint32_t i = 0; i < count; ++i) {
    if (stop && stop()) {
      return false;
    }
    const uint64_t began = clock.Now();
    const int32_t result = steps.SendQuery(into.axis);
    const uint64_t ended = clock.Now();
    ++into.sent;
    if (result == kZvntOk) {
      ++into.answered;
      into.answeredMs.push_back(TicksToMs(ended - began, perSecond));
    } else if (result == 0) {
      ++into.refused[ToUtf8(kFaultQuery)];
    } else {
      ++into.libraryFailures;
    }
  }
  return true;
}

int PingExitCode(const std::vector<AxisPing>& axes) {
  int code = exit_code::kDone;
  for (const AxisPing& ping : axes) {
    if (!ping.found || ping.answered == 0) {
      return exit_code::kNoAnswer;
    }
    if (ping.answered < ping.sent) {
      code = exit_code::kFlaky;
    }
  }
  return code;
}

std::string PingProblem(const std::vector<AxisPing>& axes, const std::string& port) {
  std::string flaky;
  for (const AxisPing& ping : axes) {
    if (!ping.found) {
      return "axis " + AxisName(ping.axis) + " does not answer on " + port;
    }
    if (ping.answered == 0) {
      return "axis " + AxisName(ping.axis) + " on " + port + " answered none of " +
             Plural(ping.sent, "query", "queries");
    }
    if (ping.answered < ping.sent) {
      flaky += (flaky.empty() ? "" : ", ") + std::to_string(ping.Lost()) + " of " +
               std::to_string(ping.sent) + " to axis " + AxisName(ping.axis);
    }
  }
  return flaky.empty() ? "" : "the bus on " + port + " is flaky: queries not answered: " + flaky;
}

nlohmann::ordered_json PingFields(const AxisPing& ping) {
  nlohmann::ordered_json fields = nlohmann::ordered_json::object();
  fields["axis"] = AxisName(ping.axis);
  fields["outcome"] = ping.Outcome();
  fields["sent"] = ping.sent;
  fields["answered"] = ping.answered;
  fields["lost"] = ping.Lost();
  nlohmann::ordered_json refused = nlohmann::ordered_json::object();
  for (const auto& [fault, count] : ping.refused) {
    refused[fault] = count;
  }
  fields["refused"] = refused;
  fields["libraryFailures"] = ping.libraryFailures;
  if (const auto trips = Summarize(ping.answeredMs)) {
    fields["roundTripMs"] = {{"of", "answered"},
                             {"min", RoundToMicroseconds(trips->minMs)},
                             {"median", RoundToMicroseconds(trips->medianMs)},
                             {"p90", RoundToMicroseconds(trips->p90Ms)},
                             {"p99", RoundToMicroseconds(trips->p99Ms)},
                             {"max", RoundToMicroseconds(trips->maxMs)}};
  } else {
    fields["roundTripMs"] = nullptr;
  }
  return fields;
}

std::string PingText(const AxisPing& ping, const std::string& port) {
  const std::string axis = "axis " + AxisName(ping.axis) + " on " + port + ": ";
  if (!ping.found) {
    return axis + "does not answer (the search did not find it); nothing sent\n";
  }
  std::string text = axis + std::to_string(ping.sent) + " sent, " +
                     std::to_string(ping.answered) + " answered, " +
                     std::to_string(ping.Lost()) + " lost\n";
  if (!ping.refused.empty()) {
    text += "  refused:";
    for (const auto& [fault, count] : ping.refused) {
      text += " " + fault + " x" + std::to_string(count);
    }
    text += "\n";
  }
  if (ping.libraryFailures > 0) {
    text += "  failed in the library (no fault code): " + std::to_string(ping.libraryFailures) +
            "\n";
  }
  const auto trips = Summarize(ping.answeredMs);
  if (!trips) {
    return text;
  }
  text += "  round trip of the " + Plural(ping.answered, "answered query", "answered queries") +
          ", in ms:\n    min " + MsText(trips->minMs) + "  median " + MsText(trips->medianMs) +
          "  p90 " + MsText(trips->p90Ms) + "  p99 " + MsText(trips->p99Ms) + "  max " +
          MsText(trips->maxMs) + "\n";
  for (const std::string& line : HistogramLines(Histogram(ping.answeredMs))) {
    text += "  " + line + "\n";
  }
  return text;
}

}  // namespace quorvel
