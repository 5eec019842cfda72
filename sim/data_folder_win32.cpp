#include "data_folder_win32.h"

#include <windows.h>
#include <shlobj.h>

#include <system_error>

#include "module_folder_win32.h"

namespace zvntsim {
namespace {

// Trying is the only reliable test: the folder's access rules, a read-only medium and
// the user's rights all decide it.
bool canCreateFilesIn(const std::filesystem::path& folder) {
  wchar_t probe[MAX_PATH] = {};
  if (GetTempFileNameW(folder.c_str(), L"zvn", 0, probe) == 0) return false;
  DeleteFileW(probe);
  return true;
}

std::filesystem::path perUserFolder() {
  wchar_t local[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr,
                              SHGFP_TYPE_CURRENT, local))) {
    return {};
  }
  std::filesystem::path folder = std::filesystem::path(local) / L"Quorvel" / L"zvntsim";
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  return error ? std::filesystem::path() : folder;
}

}  // namespace

std::filesystem::path dataFolder() {
  std::filesystem::path beside = moduleFolder();
  if (beside.empty() || canCreateFilesIn(beside)) return beside;
  std::filesystem::path own = perUserFolder();
  return own.empty() ? beside : own;
}

}  // namespace zvntsim
