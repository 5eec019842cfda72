#include "platform/late_bound_win32.h"

namespace quorvel {
namespace {

// Both libraries are loaded in every process that has a window; no load by name is needed.
LateBoundApi Resolve() {
  LateBoundApi api;
  BindFromLoaded(api);
  return api;
}

const LateBoundApi kResolved = Resolve();
const LateBoundApi* current = &kResolved;

}  // namespace

const LateBoundApi& LateBound() { return *current; }

void RestrictLibrarySearch() {
  constexpr DWORD kSearchApplicationDir = 0x00000200;
  constexpr DWORD kSearchSystem32 = 0x00000800;
  // Where the system lacks the safe-search function (Windows 7 without its update), the current
  // folder is at least taken out of the search; the bus library is always loaded by full path.
  const auto setDefaultDllDirectories = LateBound().SetDefaultDllDirectories;
  if (setDefaultDllDirectories == nullptr ||
      !setDefaultDllDirectories(kSearchApplicationDir | kSearchSystem32)) {
    SetDllDirectoryW(L"");
  }
}

// Kept for the program's life: the names may be read again after a failed search.
const DeviceSetupApi* DeviceSetup() { return BoundWholeFromSystemFolder<DeviceSetupApi>(); }

void PretendLateBoundForTesting(const LateBoundApi* api) {
  current = api != nullptr ? api : &kResolved;
}

}  // namespace quorvel
