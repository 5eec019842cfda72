// System functions newer than Windows 7 SP1, the oldest system the program supports. They are
// bound by name at run time, so the program starts where they are missing; every caller has a
// fallback for a null entry.
#pragma once

#include <windows.h>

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

// The LOAD_LIBRARY_SEARCH_* flags of LoadLibraryExW come with SetDefaultDllDirectories.
inline bool SafeLibrarySearchAvailable() { return LateBound().SetDefaultDllDirectories != nullptr; }

// Libraries loaded by name come from the program's folder and the system's, never from the
// current folder or PATH. Called first thing at start.
void RestrictLibrarySearch();

// For tests: behave as a system whose newer functions are those of `api` (every entry null: a
// Windows 7 SP1 without later updates); null: as the system really is.
void PretendLateBoundForTesting(const LateBoundApi* api);

}  // namespace quorvel
