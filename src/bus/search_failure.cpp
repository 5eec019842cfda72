/*
 * Turns a search that left no axis into a reason, and a reason into the values its texts take.
 * DiagnoseSearch asks what the bus recorded first, then the system's port list, and only then has
 * LookAtPort open the port. The waits go through PumpUntil, so window handlers can run in the
 * middle of a diagnosis. The library must have released the port by then, or its own hold would
 * read as another program's.
 */
#include "bus/search_failure.h"

#include <algorithm>

namespace quorvel {
namespace {

// Answers the window until `deadline`, or until `done` says so.
template <typename Done>
bool PumpUntil(EventPump& pump, uint64_t deadline, uint32_t sliceMs, Done done) {
  for (;;) {
    // Asked before the clock, so a result that is ready right at the deadline still counts.
    if (done()) {
      return true;
    }
    const uint64_t now = pump.NowMs();
    if (now >= deadline) {
      return false;
    }
    pump.DispatchPending();
    // Cut to the time left: with 4 ms to go and a slice of 10, it waits at most 4.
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

// Every reason has its row, in the order of the reasons.
constexpr bool EveryReasonInOrder() {
  // The lookup below uses the reason's value as the row's index, so a row out of place has to stop
  // the build.
  for (int i = 0; i < kSearchFailureCount; ++i) {
    if (static_cast<int>(kSearchFailures[i].failure) != i || kSearchFailures[i].textSlot != i) {
      return false;
    }
  }
  // Names the last reason: one added behind it must take its place here.
  return kSearchFailureCount == static_cast<int>(SearchFailure::AxisWindowFailed) + 1;
}
static_assert(EveryReasonInOrder());

const SearchFailureRow& SearchFailureRowOf(SearchFailure failure) {
  // A negative value turns into a huge index, so the one comparison catches both ends.
  const auto index = static_cast<size_t>(failure);
  // A value outside the enumeration is said as the library's own failure, as it always was.
  return kSearchFailures[index < std::size(kSearchFailures)
                             ? index
                             : static_cast<size_t>(SearchFailure::NoBus)];
}

const char* SearchFailureWord(SearchFailure failure) { return SearchFailureRowOf(failure).word; }

std::array<std::wstring, 2> SearchFailureDetails(const SearchReason& reason, uint64_t boundMs,
                                                 uint64_t openBoundMs, std::wstring_view axisText,
                                                 std::wstring_view queryFault) {
  switch (SearchFailureRowOf(reason.failure).detail) {
    case SearchDetail::None:
      break;
    case SearchDetail::Bound:
      // Whole seconds, rounded down: 30000 gives "30", 1500 gives "1".
      return {std::to_wstring(boundMs / 1000), {}};
    case SearchDetail::SystemError:
      return {std::to_wstring(reason.error), reason.errorText};
    case SearchDetail::OpenBound:
      return {std::to_wstring(openBoundMs / 1000), {}};
    case SearchDetail::Axis:
      return {std::wstring(axisText), {}};
    case SearchDetail::AxisAndFault:
      return {std::wstring(axisText), std::wstring(queryFault)};
  }
  return {};
}

PortCheck LookAtPort(SerialPortList& ports, int number, EventPump& pump,
                     const PortLookLimits& limits) {
  const uint64_t start = pump.NowMs();
  // Set once for all the opens, so repeated looks cannot stretch the total.
  const uint64_t deadline = start + limits.openBoundMs;
  for (;;) {
    PortCheck check = OpenBefore(ports, number, pump, deadline, limits.waitSliceMs);
    const uint64_t now = pump.NowMs();
    if (check.access != PortAccess::InUse || now - start >= limits.releaseBoundMs) {
      return check;
    }
    // Clipped so that a last look falls on the release bound: in use at 980 ms, the next look is
    // at 1000, not 1030, and its answer stands.
    const uint64_t again = std::min(now + limits.againAfterMs, start + limits.releaseBoundMs);
    // Never done early: a plain pause that keeps the window answering.
    PumpUntil(pump, again, limits.waitSliceMs, [] { return false; });
  }
}

SearchReason DiagnoseSearch(const KelWrapper& bus, SerialPortList* ports, ComPort port,
                            bool listedBefore, EventPump& pump, const PortLookLimits& limits) {
  // The bus was set up, so the port is not to blame and is not opened.
  if (bus.LastConnected()) {
    return {SearchFailure::NoAxis};
  }
  const SearchReason library{bus.LastOutcome() == SearchOutcome::TimedOut ? SearchFailure::TimedOut
                                                                          : SearchFailure::NoBus};
  if (ports == nullptr || port.number <= 0) {
    return library;
  }
  // Reads the list anew at each call. A port that was not listed at the start is never taken as
  // pulled out; opening it decides.
  const auto pulledOut = [&] { return listedBefore && !PortListed(*ports, port); };
  if (pulledOut()) {
    return {SearchFailure::NoSuchPort};
  }
  PortCheck check = LookAtPort(*ports, port.number, pump, limits);
  switch (check.access) {
    // Nothing is wrong with the port itself, so the library's own result is the reason.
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
