// Why a search found no axis to work with, told apart from what the library reported during the
// search and from opening the port alone once the library has let it go.
#pragma once

#include <optional>

#include "bus/kel_wrapper.h"
#include "platform/serial_ports.h"

namespace quorvel {

enum class SearchFailure {
  NoSuchPort,  // the PC has no such port
  PortInUse,   // another program holds the port
  NoBus,       // the library could not set up the bus on the port (its state said so)
  NoAxis,      // the bus was set up, but no axis answered
  TimedOut,    // the bus was still setting up at the search's bound
};

// The word for scripts ("no-port", "port-in-use", "no-bus", "no-axis", "timed-out").
const char* SearchFailureWord(SearchFailure failure);

// Whether the port needs to be opened to tell why: only when the library never had a bus on it.
bool NeedsPortCheck(const KelWrapper& bus);

// After a search that ended without an axis (not aborted). `access` is what opening the port
// alone said, once the library let it go; nullopt when it was not needed. A port that opens, or
// that fails for another reason, leaves the library's own answer.
SearchFailure DiagnoseSearch(const KelWrapper& bus, std::optional<PortAccess> access);

}  // namespace quorvel
