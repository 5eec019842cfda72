// Loads the bus library from the program's own folder and binds every export by name.
#pragma once

#include <string>

#include "bus/zvnt_api.h"

namespace quorvel {

inline constexpr const wchar_t* kZvntLibraryFileName = L"ZVNTCOM.DLL";

enum class ZvntLoadStatus { Loaded, LibraryMissing, ExportMissing };

struct ZvntLoadResult {
  ZvntLoadStatus status = ZvntLoadStatus::LibraryMissing;
  std::wstring path;          // the full path that was tried
  std::string missingExport;  // for ExportMissing
  unsigned long error = 0;    // the system's error code
};

class ZvntLibrary {
 public:
  ZvntLibrary() = default;
  ~ZvntLibrary();
  ZvntLibrary(const ZvntLibrary&) = delete;
  ZvntLibrary& operator=(const ZvntLibrary&) = delete;

  // Never searches the current folder or PATH: only `directory`\ZVNTCOM.DLL is loaded.
  // On any failure nothing stays loaded and every entry of Api() is null.
  ZvntLoadResult Load(const std::wstring& directory);
  const ZvntApi& Api() const { return api_; }

 private:
  void Unload();

  void* module_ = nullptr;
  ZvntApi api_;
};

}  // namespace quorvel
