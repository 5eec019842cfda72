#include "bus/search_failure.h"

#include <algorithm>

namespace quorvel {
namespace {

// Answers the window until `deadline`, or until `done` says so.
template <typename Done>
bool PumpUntil(EventPump& pump, uint64_t deadline, uint32_t sliceMs, Done done) {
  for (;;) {
    if (done()) {
      return true;
    }
    const uint64_t now = pump.NowMs();
    if (now >= deadline) {
      return false;
    }
    pump.DispatchPending();
    pump.WaitForInput(static_cast<uint32_t>(std::min<uint64_t>(sliceMs, deadline - now)));
  }
}

PortCheck OpenBefore(SerialPortList& ports, int number, EventPump& pump, uint64_t deadline,
                     uint32_t sliceMs) {
  const std::unique_ptr<PendingOpen> open = ports.StartOpen(number);
  std::optional<PortCheck> check;
  if (!PumpUntil(pump, deadline, sliceMs, [&] { return (check = open->Result()).has_value(); })) {
    return {PortAccess::NoAnswer, 0, {}};
  }
  return *check;
}

}  // namespace

const char* SearchFailureWord(SearchFailure failure) {
  switch (failure) {
    case SearchFailure::NoSuchPort:
      return "no-port";
    case SearchFailure::PortInUse:
      return "port-in-use";
    case SearchFailure::NoBus:
      return "no-bus";
    case SearchFailure::NoAxis:
      return "no-axis";
    case SearchFailure::TimedOut:
      return "timed-out";
    case SearchFailure::PortError:
      return "port-error";
    case SearchFailure::PortNoAnswer:
      return "port-no-answer";
    case SearchFailure::QueryRefused:
      return "query-refused";
    case SearchFailure::ReadBackFailed:
      return "read-back-failed";
    case SearchFailure::AxisWindowFailed:
      return "no-axis-window";
  }
  return "no-bus";
}

PortCheck LookAtPort(SerialPortList& ports, int number, EventPump& pump,
                     const PortLookLimits& limits) {
  const uint64_t start = pump.NowMs();
  const uint64_t deadline = start + limits.openBoundMs;
  for (;;) {
    PortCheck check = OpenBefore(ports, number, pump, deadline, limits.waitSliceMs);
    const uint64_t now = pump.NowMs();
    if (check.access != PortAccess::InUse || now - start >= limits.releaseBoundMs) {
      return check;
    }
    const uint64_t again = std::min(now + limits.againAfterMs, start + limits.releaseBoundMs);
    PumpUntil(pump, again, limits.waitSliceMs, [] { return false; });
  }
}

SearchReason DiagnoseSearch(const KelWrapper& bus, SerialPortList* ports, int number,
                            bool listedBefore, EventPump& pump, const PortLookLimits& limits) {
  if (bus.LastConnected()) {
    return {SearchFailure::NoAxis};
  }
  const SearchReason library{bus.LastOutcome() == SearchOutcome::TimedOut ? SearchFailure::TimedOut
                                                                          : SearchFailure::NoBus};
  if (ports == nullptr || number <= 0) {
    return library;
  }
  const auto pulledOut = [&] { return listedBefore && !PortListed(*ports, number); };
  if (pulledOut()) {
    return {SearchFailure::NoSuchPort};
  }
  PortCheck check = LookAtPort(*ports, number, pump, limits);
  switch (check.access) {
    case PortAccess::Opens:
      return library;
    case PortAccess::Missing:
      return {SearchFailure::NoSuchPort};
    case PortAccess::NoAnswer:
      return {SearchFailure::PortNoAnswer};
    case PortAccess::InUse:
    case PortAccess::Failed:
      // A device on its way out may answer either way before the system drops it from its list.
      if (pulledOut()) {
        return {SearchFailure::NoSuchPort};
      }
      if (check.access == PortAccess::InUse) {
        return {SearchFailure::PortInUse};
      }
      return {SearchFailure::PortError, check.error, std::move(check.errorText)};
  }
  return library;
}

}  // namespace quorvel
