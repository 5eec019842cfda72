#include "module_folder_win32.h"

#include <windows.h>

#include <string>

namespace zvntsim {
namespace {

const int kAnchor = 0;  // any address inside this module names the module
constexpr size_t kLongestPath = 32768;

}  // namespace

std::filesystem::path moduleFolder() {
  HMODULE module = nullptr;
  const DWORD flags =
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
  if (!GetModuleHandleExW(flags, reinterpret_cast<LPCWSTR>(&kAnchor), &module)) return {};
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(module, name.data(), static_cast<DWORD>(name.size()));
    if (length == 0) return {};
    if (length < name.size()) {
      name.resize(length);
      return std::filesystem::path(name).parent_path();
    }
    // A full buffer means the name was cut short: try again with room to spare.
    if (name.size() >= kLongestPath) return {};
    name.resize(name.size() * 2);
  }
}

}  // namespace zvntsim
