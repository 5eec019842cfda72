#include "platform/late_bound_win32.h"

#include <string>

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

HMODULE LoadSystemLibrary(const wchar_t* name) {
  wchar_t folder[MAX_PATH] = {};
  const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) {
    return nullptr;
  }
  const std::wstring path = std::wstring(folder, length) + L"\\" + name;
  return LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

const DeviceSetupApi* DeviceSetup() {
  static const DeviceSetupApi* const loaded = []() -> const DeviceSetupApi* {
    HMODULE module = LoadSystemLibrary(L"setupapi.dll");
    if (module == nullptr) {
      return nullptr;
    }
    static DeviceSetupApi api;
    if (!BindExport(module, api.GetClassDevsW, "SetupDiGetClassDevsW") ||
        !BindExport(module, api.EnumDeviceInfo, "SetupDiEnumDeviceInfo") ||
        !BindExport(module, api.OpenDevRegKey, "SetupDiOpenDevRegKey") ||
        !BindExport(module, api.GetDeviceRegistryPropertyW, "SetupDiGetDeviceRegistryPropertyW") ||
        !BindExport(module, api.DestroyDeviceInfoList, "SetupDiDestroyDeviceInfoList")) {
      return nullptr;
    }
    // Kept for the program's life: the names may be read again after a failed search.
    return &api;
  }();
  return loaded;
}

void PretendLateBoundForTesting(const LateBoundApi* api) {
  current = api != nullptr ? api : &kResolved;
}

}  // namespace quorvel
