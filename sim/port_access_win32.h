#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "port_access.h"

namespace zvntsim {

// `note` takes the late release's line for the call log, from the release thread.
std::unique_ptr<PortAccess> makeWin32PortAccess(std::function<void(std::string_view)> note);

}  // namespace zvntsim
