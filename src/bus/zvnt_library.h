// Loads the bus library from the places a user or the maker's installer puts it, and binds
// every export by name.
#pragma once

#include <string>
#include <vector>

#include "bus/image_architecture.h"
#include "bus/system_folders.h"
#include "bus/zvnt_api.h"

namespace quorvel {

inline constexpr const wchar_t* kZvntLibraryFileName = L"ZVNTCOM.DLL";

enum class ZvntLoadStatus { Loaded, LibraryMissing, WrongArchitecture, LoadFailed, ExportMissing };

struct ZvntLoadResult {
  ZvntLoadStatus status = ZvntLoadStatus::LibraryMissing;
  std::wstring path;                // the library found, or the last place looked in
  std::vector<std::wstring> tried;  // every place looked in, in order
  std::string missingExport;        // for ExportMissing
  unsigned long error = 0;          // the system's error code, for LoadFailed
  ImageArchitecture libraryArchitecture = ImageArchitecture::Unknown;  // for WrongArchitecture
};

class ZvntLibrary {
 public:
  ZvntLibrary() = default;
  ~ZvntLibrary();
  ZvntLibrary(const ZvntLibrary&) = delete;
  ZvntLibrary& operator=(const ZvntLibrary&) = delete;

  // Tries <folder>\ZVNTCOM.DLL for each folder in order and takes the first file that exists:
  // a copy that exists but cannot be used is reported, not passed over for the next one.
  // Only full paths are loaded, so the current folder and PATH are never searched.
  // On any failure nothing stays loaded and every entry of Api() is null.
  ZvntLoadResult Load(const std::vector<std::wstring>& folders);
  ZvntLoadResult Load(const std::wstring& folder) { return Load(std::vector{folder}); }
  const ZvntApi& Api() const { return api_; }

 private:
  void Unload();
  bool Bind(ZvntLoadResult& result);

  void* module_ = nullptr;
  ZvntApi api_;
};

// Where the program looks for the library: its own folder, then the system folder (which a
// 32-bit program on 64-bit Windows sees as SysWOW64).
std::vector<std::wstring> ZvntLibraryFolders();

// This process's system folder as ZvntLibraryFolders searches it, and the WOW64 folder.
SystemFolders ThisProcessSystemFolders();

}  // namespace quorvel
