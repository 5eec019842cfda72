#include <windows.h>

#include <array>
#include <utility>

#include "bus/zvnt_library.h"
#include "platform/late_bound_win32.h"
#include "platform/unique_handle_win32.h"
#include "platform/win32_text.h"

namespace quorvel {
namespace {

constexpr DWORD kLoadLibrarySearchDllLoadDir = 0x00000100;
constexpr DWORD kLoadLibrarySearchSystem32 = 0x00000800;

bool IsFile(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

ImageArchitecture ArchitectureOfFile(const std::wstring& path) {
  const UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    return ImageArchitecture::Unknown;
  }
  std::array<unsigned char, kImageHeaderBytes> header{};
  DWORD read = 0;
  const BOOL ok =
      ReadFile(file.Get(), header.data(), static_cast<DWORD>(header.size()), &read, nullptr);
  return ok ? ImageArchitectureOf(std::span(header.data(), read)) : ImageArchitecture::Unknown;
}

// Empty when the system has no such folder or it does not fit.
std::wstring FolderFrom(UINT(WINAPI* get)(LPWSTR, UINT)) {
  wchar_t folder[MAX_PATH] = {};
  const UINT length = get(folder, MAX_PATH);
  return length > 0 && length < MAX_PATH ? std::wstring(folder, length) : std::wstring();
}

HMODULE LoadByFullPath(const std::wstring& path) {
  // The library's own dependencies come from its folder and the system folder. Without the
  // safe-search flags (Windows 7 without its update) the library's folder is searched first
  // and the current folder was taken out of the search at start.
  const DWORD flags = SafeLibrarySearchAvailable()
                          ? kLoadLibrarySearchDllLoadDir | kLoadLibrarySearchSystem32
                          : LOAD_WITH_ALTERED_SEARCH_PATH;
  return LoadLibraryExW(path.c_str(), nullptr, flags);
}

}  // namespace

ZvntLibrary::~ZvntLibrary() { Unload(); }

void ZvntLibrary::Unload() {
  api_ = {};
  if (module_ != nullptr) {
    FreeLibrary(static_cast<HMODULE>(module_));
    module_ = nullptr;
  }
}

ZvntLoadResult ZvntLibrary::Load(const std::vector<std::wstring>& folders) {
  Unload();
  ZvntLoadResult result;
  for (const std::wstring& folder : folders) {
    result.path = folder + L"\\" + kZvntLibraryFileName;
    result.tried.push_back(result.path);
    if (!IsFile(result.path)) {
      continue;
    }
    HMODULE module = LoadByFullPath(result.path);
    if (module == nullptr) {
      result.error = GetLastError();
      result.libraryArchitecture = ArchitectureOfFile(result.path);
      const bool otherArchitecture = result.libraryArchitecture != ImageArchitecture::Unknown &&
                                     result.libraryArchitecture != ProgramArchitecture();
      result.status =
          otherArchitecture ? ZvntLoadStatus::WrongArchitecture : ZvntLoadStatus::LoadFailed;
      return result;
    }
    module_ = module;
    if (!Bind(result)) {
      Unload();
      result.status = ZvntLoadStatus::ExportMissing;
      return result;
    }
    result.status = ZvntLoadStatus::Loaded;
    return result;
  }
  result.status = ZvntLoadStatus::LibraryMissing;
  return result;
}

bool ZvntLibrary::Bind(ZvntLoadResult& result) {
  HMODULE module = static_cast<HMODULE>(module_);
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
  if (complete) {
    api_ = api;
  }
  return complete;
}

std::vector<std::wstring> ZvntLibraryFolders() {
  std::vector<std::wstring> folders{ExecutableDirectory()};
  std::wstring system = ThisProcessSystemFolders().system;
  if (!system.empty()) {
    folders.push_back(std::move(system));
  }
  return folders;
}

SystemFolders ThisProcessSystemFolders() {
  return {FolderFrom(GetSystemDirectoryW), FolderFrom(GetSystemWow64DirectoryW)};
}

}  // namespace quorvel
