// The floor for quorvelc's start to exit: a console program that loads the bus library beside
// it by its full path, as quorvelc does, binds one export and ends.
#include <windows.h>

#include <string>

int wmain() {
  wchar_t path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) {
    return 1;
  }
  std::wstring library(path, length);
  library.replace(library.find_last_of(L'\\') + 1, std::wstring::npos, L"ZVNTCOM.DLL");
  HMODULE module = LoadLibraryExW(library.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module == nullptr) {
    return 2;
  }
  const bool bound = GetProcAddress(module, "_reopen_zvnt@0") != nullptr;
  FreeLibrary(module);
  return bound ? 0 : 3;
}
