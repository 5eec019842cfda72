// System functions newer than Windows 7 SP1, the oldest system the program supports. They are
// bound by name at run time, so the program starts where they are missing; every caller has a
// fallback for a null entry.
#pragma once

#include <windows.h>
#include <setupapi.h>

namespace quorvel {

struct LateBoundApi {
  // kernel32; on Windows 7 only with the update that also brings the LOAD_LIBRARY_SEARCH_* flags.
  BOOL(WINAPI* SetDefaultDllDirectories)(DWORD flags) = nullptr;
  // user32, Windows 10 1607.
  UINT(WINAPI* GetDpiForWindow)(HWND window) = nullptr;
  BOOL(WINAPI* AdjustWindowRectExForDpi)
  (RECT* rect, DWORD style, BOOL menu, DWORD exStyle, UINT dpi) = nullptr;
};

const LateBoundApi& LateBound();

// The device-setup library, which only the serial ports' device names need. It is loaded from the
// system folder the first time they are read, not with the program: it and the libraries it
// brings cost a window that has not been painted yet time and memory.
struct DeviceSetupApi {
  HDEVINFO(WINAPI* GetClassDevsW)(const GUID* setupClass, PCWSTR enumerator, HWND parent,
                                  DWORD flags) = nullptr;
  BOOL(WINAPI* EnumDeviceInfo)(HDEVINFO devices, DWORD index, SP_DEVINFO_DATA* device) = nullptr;
  HKEY(WINAPI* OpenDevRegKey)
  (HDEVINFO devices, SP_DEVINFO_DATA* device, DWORD scope, DWORD profile, DWORD keyType,
   REGSAM access) = nullptr;
  BOOL(WINAPI* GetDeviceRegistryPropertyW)
  (HDEVINFO devices, SP_DEVINFO_DATA* device, DWORD property, DWORD* type, BYTE* buffer,
   DWORD size, DWORD* required) = nullptr;
  BOOL(WINAPI* DestroyDeviceInfoList)(HDEVINFO devices) = nullptr;
};

// Null where the library or one of its functions is missing; loaded once, then kept.
const DeviceSetupApi* DeviceSetup();

// A library of the system by its full path in the system folder, whatever the library search
// allows; null when it cannot be loaded. Loaded when first needed rather than imported, so that a
// program that does not need it does not bind it (and the libraries it brings) at start.
HMODULE LoadSystemLibrary(const wchar_t* name);

// Binds `entry` to the export `name` of `module`; false, with a null entry, where it is missing.
template <typename Fn>
bool BindExport(HMODULE module, Fn& entry, const char* name) {
  entry = reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
  return entry != nullptr;
}

// The LOAD_LIBRARY_SEARCH_* flags of LoadLibraryExW come with SetDefaultDllDirectories.
inline bool SafeLibrarySearchAvailable() { return LateBound().SetDefaultDllDirectories != nullptr; }

// Libraries loaded by name come from the program's folder and the system's, never from the
// current folder or PATH. Called first thing at start.
void RestrictLibrarySearch();

// For tests: behave as a system whose newer functions are those of `api` (every entry null: a
// Windows 7 SP1 without later updates); null: as the system really is.
void PretendLateBoundForTesting(const LateBoundApi* api);

}  // namespace quorvel
