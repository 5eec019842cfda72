#include <windows.h>

#include "bus/zvnt_library.h"

namespace quorvel {

ZvntLibrary::~ZvntLibrary() { Unload(); }

void ZvntLibrary::Unload() {
  api_ = {};
  if (module_ != nullptr) {
    FreeLibrary(static_cast<HMODULE>(module_));
    module_ = nullptr;
  }
}

ZvntLoadResult ZvntLibrary::Load(const std::wstring& directory) {
  Unload();
  ZvntLoadResult result;
  result.path = directory + L"\\" + kZvntLibraryFileName;

  // The library's own dependencies come from its folder and the system folders only.
  HMODULE module = LoadLibraryExW(result.path.c_str(), nullptr,
                                  LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (module == nullptr) {
    result.error = GetLastError();
    result.status = ZvntLoadStatus::LibraryMissing;
    return result;
  }
  module_ = module;

  ZvntApi api;
  bool complete = true;
  auto bind = [&](auto& entry, const char* name) {
    if (!complete) {
      return;
    }
    FARPROC proc = GetProcAddress(module, name);
    if (proc == nullptr) {
      complete = false;
      result.missingExport = name;
      result.error = GetLastError();
      return;
    }
    entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(
        reinterpret_cast<void (*)()>(proc));
  };
#define QUORVEL_ZVNT_BIND(field, exportName, type) bind(api.field, exportName);
  QUORVEL_ZVNT_EXPORTS(QUORVEL_ZVNT_BIND)
#undef QUORVEL_ZVNT_BIND

  if (!complete) {
    Unload();
    result.status = ZvntLoadStatus::ExportMissing;
    return result;
  }
  api_ = api;
  result.status = ZvntLoadStatus::Loaded;
  return result;
}

}  // namespace quorvel
