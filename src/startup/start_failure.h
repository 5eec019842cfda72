// The box shown when the program cannot start because the bus library is unusable.
#pragma once

#include <string_view>

#include "bus/system_folders.h"
#include "bus/zvnt_library.h"
#include "startup/message_boxes.h"

namespace quorvel {

// `systemMessage` is the system's text for load.error (used when the library failed to load).
// Paths in the system folder are named as the technician sees them (see ShownSystemFolder).
MessageBoxSpec LibraryFailureBox(const MainModule& shared, const ZvntLoadResult& load,
                                 ImageArchitecture program, const SystemFolders& folders,
                                 std::wstring_view systemMessage);

}  // namespace quorvel
