/*
 * Asks Windows what an installation left behind, and runs msiexec to change it. The registry
 * functions share ReadString, which keeps variables unexpanded; SystemPathFolders splits the
 * result into entries and then expands each one. FindShortcut gets a folder from ShellFolder and
 * has ReadShortcut load the link through COM. No state is kept between calls, so each answer is
 * read afresh. Most failed lookups come back as an empty value or nullopt, so a caller cannot tell
 * an absent item from an unreadable one.
 */
#include "package_probe.h"

#include <msi.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cwchar>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

namespace quorvel::probe {
namespace {

constexpr const wchar_t* kUpgradeCode = L"{778859A3-E8FA-405D-A926-DCCBA22CD27B}";
constexpr DWORD kMsiexecTimeoutMs = 300000;

// Both registry views: where Windows Installer keeps a 32-bit product's entries on 64-bit Windows
// is its own affair (on 32-bit Windows the view flags are ignored).
constexpr REGSAM kViews[] = {KEY_WOW64_64KEY, KEY_WOW64_32KEY};

constexpr const wchar_t* kSessionEnvironment =
    L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";

// A string value of any length (a PATH is often longer than MAX_PATH), as it is stored:
// REG_EXPAND_SZ unexpanded.
std::optional<std::wstring> ReadString(HKEY opened, const wchar_t* name) {
  // Other value types make RegGetValueW fail, which then reads as no value.
  constexpr DWORD kStrings = RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND;
  DWORD size = 0;
  if (RegGetValueW(opened, nullptr, name, kStrings, nullptr, nullptr, &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  // The size is in bytes, and one spare character is added: 10 bytes give 6 characters, so 12
  // bytes are offered to the second call.
  std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
  size = static_cast<DWORD>(value.size() * sizeof(wchar_t));
  if (RegGetValueW(opened, nullptr, name, kStrings, nullptr, value.data(), &size) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  // Cuts the terminator and the spare character, which would otherwise stay in the string and
  // spoil comparisons.
  value.resize(wcsnlen(value.c_str(), value.size()));
  return value;
}

// The returned length counts the terminator: "%SystemRoot%\system32" as C:\Windows\system32 gives
// 20, and 19 are kept. If the length cannot be had, the text comes back unexpanded.
std::wstring Expanded(const std::wstring& text) {
  const DWORD length = ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
  if (length == 0) {
    return text;
  }
  std::wstring expanded(length, L'\0');
  ExpandEnvironmentStringsW(text.c_str(), expanded.data(), length);
  expanded.resize(length - 1);
  return expanded;
}

std::filesystem::path ShellFolder(int csidl) {
  wchar_t path[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path))) {
    return {};
  }
  return path;
}

struct ComReleaser {
  void operator()(IUnknown* object) const { object->Release(); }
};
template <typename Interface>
using ComPtr = std::unique_ptr<Interface, ComReleaser>;

// CoUninitialize must match a successful CoInitializeEx, which includes S_FALSE for a thread
// already initialised. After a failure there is nothing to undo, and a copy would undo it twice.
class ComApartment {
 public:
  ComApartment() : initialised_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  ~ComApartment() {
    if (initialised_) {
      CoUninitialize();
    }
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

 private:
  bool initialised_;
};

std::optional<Shortcut> ReadShortcut(const std::filesystem::path& file) {
  // Declared before the interface pointers so that it is destroyed after them: they must be
  // released while COM is still up.
  ComApartment apartment;
  IShellLinkW* rawLink = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&rawLink)))) {
    return std::nullopt;
  }
  ComPtr<IShellLinkW> link(rawLink);
  IPersistFile* rawFile = nullptr;
  if (FAILED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&rawFile)))) {
    return std::nullopt;
  }
  ComPtr<IPersistFile> persist(rawFile);
  if (FAILED(persist->Load(file.c_str(), STGM_READ))) {
    return std::nullopt;
  }
  wchar_t target[MAX_PATH] = {};
  wchar_t folder[MAX_PATH] = {};
  link->GetPath(target, MAX_PATH, nullptr, 0);
  link->GetWorkingDirectory(folder, MAX_PATH);
  return Shortcut{target, folder};
}

}  // namespace

std::vector<std::wstring> InstalledProducts() {
  std::vector<std::wstring> products;
  // A product code is 38 characters with its braces, plus the terminator.
  wchar_t product[39] = {};
  for (DWORD i = 0; MsiEnumRelatedProductsW(kUpgradeCode, 0, i, product) == ERROR_SUCCESS; ++i) {
    products.emplace_back(product);
  }
  return products;
}

std::wstring ProductInfo(const std::wstring& productCode, const wchar_t* property) {
  wchar_t value[MAX_PATH] = {};
  // Counted in characters, terminator included; a longer value fails and so reads as empty.
  DWORD size = MAX_PATH;
  if (MsiGetProductInfoW(productCode.c_str(), property, value, &size) != ERROR_SUCCESS) {
    return {};
  }
  return value;
}

// Failure to start returns the Windows error instead of an exit code. After five minutes without
// an end the result is STILL_ACTIVE (259), and msiexec is left running.
DWORD RunMsiexec(const std::wstring& arguments) {
  wchar_t system[MAX_PATH] = {};
  GetSystemDirectoryW(system, MAX_PATH);
  const std::wstring program = std::wstring(system) + L"\\msiexec.exe";
  // Not const, because CreateProcessW may write into the command line it is given.
  std::wstring commandLine = L"\"" + program + L"\" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &info)) {
    return GetLastError();
  }
  CloseHandle(info.hThread);
  DWORD code = STILL_ACTIVE;
  if (WaitForSingleObject(info.hProcess, kMsiexecTimeoutMs) == WAIT_OBJECT_0) {
    GetExitCodeProcess(info.hProcess, &code);
  }
  CloseHandle(info.hProcess);
  return code;
}

std::filesystem::path ProgramFilesFolder() { return ShellFolder(CSIDL_PROGRAM_FILES); }

std::filesystem::path LocalAppDataFolder() { return ShellFolder(CSIDL_LOCAL_APPDATA); }

// The all-users folder comes first, and the first file found decides: if it cannot be read, the
// current user's folder is not tried.
std::optional<Shortcut> FindShortcut(const std::wstring& name) {
  for (const int csidl : {CSIDL_COMMON_PROGRAMS, CSIDL_PROGRAMS}) {
    const std::filesystem::path file = ShellFolder(csidl) / (name + L".lnk");
    if (std::filesystem::exists(file)) {
      return ReadShortcut(file);
    }
  }
  return std::nullopt;
}

// The 64-bit view is asked first. A key that lacks the value there does not end the search, but an
// empty value does.
std::wstring RegistryText(HKEY root, const std::wstring& key, const wchar_t* name) {
  for (const REGSAM view : kViews) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ | view, &opened) != ERROR_SUCCESS) {
      continue;
    }
    const std::optional<std::wstring> value = ReadString(opened, name);
    RegCloseKey(opened);
    if (value) {
      return *value;
    }
  }
  return {};
}

bool RegistryKeyExists(HKEY root, const std::wstring& key) {
  for (const REGSAM view : kViews) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ | view, &opened) == ERROR_SUCCESS) {
      RegCloseKey(opened);
      return true;
    }
  }
  return false;
}

std::vector<std::wstring> SystemPathFolders() {
  HKEY opened = nullptr;
  // No view flag is needed, as this key is shared by both registry views. The registry is read
  // because this process's own PATH dates from its start.
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionEnvironment, 0, KEY_READ, &opened) !=
      ERROR_SUCCESS) {
    return {};
  }
  const std::wstring path = ReadString(opened, L"Path").value_or(L"");
  RegCloseKey(opened);
  std::vector<std::wstring> folders;
  std::wistringstream entries(path);
  for (std::wstring entry; std::getline(entries, entry, L';');) {
    if (!entry.empty()) {
      // Expanded after the split, so a semicolon inside a variable's value does not divide an
      // entry. Order is kept, since the first match on a PATH wins.
      folders.push_back(Expanded(entry));
    }
  }
  return folders;
}

std::wstring SettingsLanguage(const std::filesystem::path& file) {
  wchar_t value[64] = {};
  GetPrivateProfileStringW(L"Config", L"LANG", L"", value, 64, file.c_str());
  return value;
}

std::string ReadText(const std::filesystem::path& file) {
  // Binary mode keeps every byte, as the comparison of an icon's header needs.
  std::ifstream in(file, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

bool SamePath(const std::filesystem::path& a, const std::filesystem::path& b) {
  const auto normal = [](const std::filesystem::path& path) {
    wchar_t full[MAX_PATH] = {};
    GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr);
    std::wstring text = full;
    while (text.size() > 3 && (text.back() == L'\\' || text.back() == L'/')) {
      text.pop_back();
    }
    return text;
  };
  // An empty path matches nothing, not even another empty one, so a failed lookup cannot pass as
  // equal.
  return !a.empty() && !b.empty() &&
         CompareStringOrdinal(normal(a).c_str(), -1, normal(b).c_str(), -1, TRUE) == CSTR_EQUAL;
}

bool UnderWine() {
  // Wine's ntdll exports this function; the one in Windows does not.
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

std::wstring Wide(const std::string& text) {
  // MultiByteToWideChar treats a length of 0 as an error, so empty text is answered here.
  if (text.empty()) {
    return {};
  }
  const int length =
      MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

// Resolved against the current directory at the time of the call; if that returns 0, the widened
// text is used as given.
std::wstring FullPath(const std::string& path) {
  const std::wstring wide = Wide(path);
  wchar_t full[MAX_PATH] = {};
  return GetFullPathNameW(wide.c_str(), MAX_PATH, full, nullptr) != 0 ? std::wstring(full) : wide;
}

}  // namespace quorvel::probe
