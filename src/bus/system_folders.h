// The system folder the program searches for the bus library, named as the technician who must
// copy the library there sees it.
#pragma once

#include <string>
#include <string_view>

#include "bus/image_architecture.h"

namespace quorvel {

struct SystemFolders {
  std::wstring system;  // as the program is told it (GetSystemDirectoryW)
  std::wstring wow64;   // GetSystemWow64DirectoryW; empty where it fails, as on 32-bit Windows
};

// The WOW64 folder for a 32-bit program on 64-bit Windows, else the system folder.
std::wstring ShownSystemFolder(const SystemFolders& folders, ImageArchitecture program);

// `path` with the system folder at its start named as shown; any other path as it is.
std::wstring ShownPath(std::wstring_view path, const SystemFolders& folders,
                       ImageArchitecture program);

}  // namespace quorvel
