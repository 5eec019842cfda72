// System functions newer than Windows 7 SP1, the oldest system the program supports. They are
// bound by name at run time, so the program starts where they are missing; every caller has a
// fallback for a null entry.
#pragma once

#include <windows.h>
#include <setupapi.h>

#include "platform/system_library_win32.h"

namespace quorvel {

// SetDefaultDllDirectories is on Windows 7 only with the update that also brings the
// LOAD_LIBRARY_SEARCH_* flags; the DPI functions come with Windows 10 1607.
#define QUORVEL_NEWER_SYSTEM_FUNCTIONS(X)                                  \
  X(L"kernel32.dll", SetDefaultDllDirectories, BOOL(WINAPI*)(DWORD flags)) \
  X(L"user32.dll", GetDpiForWindow, UINT(WINAPI*)(HWND window))            \
  X(L"user32.dll", AdjustWindowRectExForDpi,                               \
    BOOL(WINAPI*)(RECT * rect, DWORD style, BOOL menu, DWORD exStyle, UINT dpi))

struct LateBoundApi {
  QUORVEL_SYSTEM_FUNCTIONS(QUORVEL_NEWER_SYSTEM_FUNCTIONS)
};

const LateBoundApi& LateBound();

// The device-setup library, which only the serial ports' device names need. It is loaded from the
// system folder the first time they are read, not with the program: it and the libraries it
// brings cost a window that has not been painted yet time and memory.
#define QUORVEL_DEVICE_SETUP_FUNCTIONS(X)                                                   \
  X(L"setupapi.dll", SetupDiGetClassDevsW,                                                  \
    HDEVINFO(WINAPI*)(const GUID* setupClass, PCWSTR enumerator, HWND parent, DWORD flags)) \
  X(L"setupapi.dll", SetupDiEnumDeviceInfo,                                                 \
    BOOL(WINAPI*)(HDEVINFO devices, DWORD index, SP_DEVINFO_DATA * device))                 \
  X(L"setupapi.dll", SetupDiOpenDevRegKey,                                                  \
    HKEY(WINAPI*)(HDEVINFO devices, SP_DEVINFO_DATA * device, DWORD scope, DWORD profile,   \
                  DWORD keyType, REGSAM access))                                            \
  X(L"setupapi.dll", SetupDiGetDeviceRegistryPropertyW,                                     \
    BOOL(WINAPI*)(HDEVINFO devices, SP_DEVINFO_DATA * device, DWORD property, DWORD * type, \
                  BYTE * buffer, DWORD size, DWORD * required))                             \
  X(L"setupapi.dll", SetupDiDestroyDeviceInfoList, BOOL(WINAPI*)(HDEVINFO devices))

struct DeviceSetupApi {
  QUORVEL_SYSTEM_FUNCTIONS(QUORVEL_DEVICE_SETUP_FUNCTIONS)
};

// Null where the library or one of its functions is missing; loaded once, then kept.
const DeviceSetupApi* DeviceSetup();

// The LOAD_LIBRARY_SEARCH_* flags of LoadLibraryExW come with SetDefaultDllDirectories.
inline bool SafeLibrarySearchAvailable() { return LateBound().SetDefaultDllDirectories != nullptr; }

// Libraries loaded by name come from the program's folder and the system's, never from the
// current folder or PATH. Called first thing at start.
void RestrictLibrarySearch();

// For tests: behave as a system whose newer functions are those of `api` (every entry null: a
// Windows 7 SP1 without later updates); null: as the system really is.
void PretendLateBoundForTesting(const LateBoundApi* api);

}  // namespace quorvel
