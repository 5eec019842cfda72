#include "bus/search_failure.h"

namespace quorvel {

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
  }
  return "no-bus";
}

bool NeedsPortCheck(const KelWrapper& bus) { return !bus.LastConnected(); }

SearchFailure DiagnoseSearch(const KelWrapper& bus, std::optional<PortAccess> access) {
  if (bus.LastConnected()) {
    return SearchFailure::NoAxis;
  }
  if (access == PortAccess::Missing) {
    return SearchFailure::NoSuchPort;
  }
  if (access == PortAccess::InUse) {
    return SearchFailure::PortInUse;
  }
  return bus.LastOutcome() == SearchOutcome::TimedOut ? SearchFailure::TimedOut
                                                       : SearchFailure::NoBus;
}

}  // namespace quorvel
