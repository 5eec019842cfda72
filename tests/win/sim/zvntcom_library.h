// The built stand-in ZVNTCOM.DLL in a folder of the test's own, loaded and bound the way the
// program binds the maker's library: by export name into a quorvel::ZvntApi.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bus/zvnt_api.h"

namespace zvntsim::testing {

std::filesystem::path programFolder();

class TempFolder {
 public:
  TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

class LoadedLibrary {
 public:
  explicit LoadedLibrary(const std::filesystem::path& file);
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;
  ~LoadedLibrary();

  bool loaded() const { return module_ != nullptr; }
  const quorvel::ZvntApi& api() const { return api_; }

 private:
  HMODULE module_ = nullptr;
  quorvel::ZvntApi api_;
};

void writeTextFile(const std::filesystem::path& file, const std::string& text);
std::string readTextFile(const std::filesystem::path& file);
std::vector<std::string> textLines(const std::string& text);

}  // namespace zvntsim::testing
