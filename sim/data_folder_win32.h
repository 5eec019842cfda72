#pragma once

#include <filesystem>

namespace zvntsim {

// The folder for the config, state and log files: beside the DLL, unless nobody may create files
// there (a training copy under Program Files, run without administrator rights); then a folder of
// the user's own, so that "V5" can still store.
std::filesystem::path dataFolder();

}  // namespace zvntsim
