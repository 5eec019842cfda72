// The exceptions a crashing library raises, each the real thing the system delivers.
#pragma once

#include "fault_rules.h"

namespace zvntsim {

// Does not come back, except for a kind a handler may continue (the C++ exception, which then
// ends the process as an unhandled throw does).
void raiseInside(ExceptionKind kind);

}  // namespace zvntsim
