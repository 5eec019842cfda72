#include "data_folder_win32.h"

#include <windows.h>
#include <shlobj.h>

#include <string>
#include <system_error>

#include "module_folder_win32.h"
#include "platform/system_library_win32.h"
#include "platform/unique_handle_win32.h"

namespace zvntsim {
namespace {

// Trying is the only reliable test: the folder's access rules, a read-only medium and
// the user's rights all decide it. The name is this process's own, so two programs starting
// at once do not meet; the file is gone when its handle closes.
bool canCreateFilesIn(const std::filesystem::path& folder) {
  const std::filesystem::path probe =
      folder / (L"zvntsim-" + std::to_wstring(GetCurrentProcessId()) + L".probe");
  const quorvel::UniqueHandle file(CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                               FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE,
                                               nullptr));
  return static_cast<bool>(file);
}

// The shell is loaded only when the folder beside the library will not do: a bus library that
// imports nothing but the kernel and the C runtime loads at once, as a program's start expects.
#define ZVNTSIM_SHELL_FUNCTIONS(X)    \
  X(L"shell32.dll", SHGetFolderPathW, \
    HRESULT(WINAPI*)(HWND owner, int folder, HANDLE token, DWORD flags, LPWSTR path))

struct ShellApi {
  QUORVEL_SYSTEM_FUNCTIONS(ZVNTSIM_SHELL_FUNCTIONS)
};

std::filesystem::path perUserFolder() {
  ShellApi shell;
  wchar_t local[MAX_PATH] = {};
  if (!quorvel::BindFromSystemFolder(shell) ||
      FAILED(shell.SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr,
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
