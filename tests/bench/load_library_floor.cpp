// The floor for quorvelc's start to exit: a console program that loads the bus library beside
// it by its full path, as quorvelc does, binds one export and ends.
#include <windows.h>

#include <cwchar>
#include <iterator>

int wmain() {
  constexpr wchar_t kLibrary[] = L"ZVNTCOM.DLL";
  wchar_t path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  const wchar_t* folderEnd = length > 0 && length < MAX_PATH ? std::wcsrchr(path, L'\\') : nullptr;
  if (folderEnd == nullptr) {
    return 1;
  }
  const auto nameAt = static_cast<size_t>(folderEnd - path) + 1;
  if (nameAt + std::size(kLibrary) > MAX_PATH) {
    return 1;
  }
  std::wmemcpy(path + nameAt, kLibrary, std::size(kLibrary));
  HMODULE module = LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module == nullptr) {
    return 2;
  }
  const bool bound = GetProcAddress(module, "_reopen_zvnt@0") != nullptr;
  FreeLibrary(module);
  return bound ? 0 : 3;
}
