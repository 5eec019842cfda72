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
const LateBoundApi kNone{};
const LateBoundApi* current = &kResolved;

}  // namespace

const LateBoundApi& LateBound() { return *current; }

void PretendOldestWindowsForTesting(bool oldest) { current = oldest ? &kNone : &kResolved; }

}  // namespace quorvel
