#pragma once

#include <filesystem>

namespace zvntsim {

// The folder of the DLL this code is linked into (not the program's): the config, state and
// log files live beside the library (see dataFolder). Empty if Windows cannot tell.
std::filesystem::path moduleFolder();

}  // namespace zvntsim
