#include "zvntcom_library.h"

#include <fstream>
#include <sstream>

namespace zvntsim::testing {

std::filesystem::path programFolder() {
  std::wstring name(32768, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
  name.resize(length);
  return std::filesystem::path(name).parent_path();
}

TempFolder::TempFolder() {
  // Process id and tick count: tests that run side by side never share a folder.
  const std::wstring name = L"zvntsim-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                            std::to_wstring(GetTickCount64());
  path_ = std::filesystem::temp_directory_path() / name;
  std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

LoadedLibrary::LoadedLibrary(const std::filesystem::path& file)
    : module_(LoadLibraryExW(file.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH)) {
  if (module_ == nullptr) return;
#define QUORVEL_BIND(field, exportName, type)   \
  api_.field = reinterpret_cast<quorvel::type>( \
      reinterpret_cast<void (*)()>(GetProcAddress(module_, exportName)));
  QUORVEL_ZVNT_EXPORTS(QUORVEL_BIND)
#undef QUORVEL_BIND
}

LoadedLibrary::~LoadedLibrary() {
  if (module_ != nullptr) FreeLibrary(module_);
}

void writeTextFile(const std::filesystem::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary);
  out << text;
}

std::string readTextFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> textLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace zvntsim::testing
