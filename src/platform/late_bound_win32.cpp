#include "platform/late_bound_win32.h"

namespace quorvel {
namespace {

template <typename Fn>
void Bind(Fn& entry, const wchar_t* module, const char* name) {
  // Both modules are loaded in every process that has a window; no load by name is needed.
  HMODULE handle = GetModuleHandleW(module);
  entry = handle == nullptr
              ? nullptr
              : reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(handle, name)));
}

LateBoundApi Resolve() {
  LateBoundApi api;
  Bind(api.SetDefaultDllDirectories, L"kernel32.dll", "SetDefaultDllDirectories");
  Bind(api.GetDpiForWindow, L"user32.dll", "GetDpiForWindow");
  Bind(api.AdjustWindowRectExForDpi, L"user32.dll", "AdjustWindowRectExForDpi");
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

void PretendLateBoundForTesting(const LateBoundApi* api) {
  current = api != nullptr ? api : &kResolved;
}

}  // namespace quorvel
