// Helpers for the tests that run under Wine: folders of their own, files, the build's outputs.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace quorvel::test {

// The folder holding the test program, which is also where the build puts quorvel.exe and
// ZVNTCOM.DLL.
std::wstring BuildBinDirectory();

// A fresh folder under the temp directory, removed with everything in it at the end.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::wstring& Path() const { return path_; }
  std::wstring File(const std::wstring& name) const { return path_ + L"\\" + name; }
  // Copies a file of the build's bin folder into this folder.
  void CopyFromBuild(const std::wstring& name, const std::wstring& as = L"") const;

 private:
  std::wstring path_;
};

// This process's current folder, and a folder put in front of its PATH, for as long as this
// lives (an empty one leaves it as it is): where no library may be taken from.
class CurrentFolderAndPath {
 public:
  CurrentFolderAndPath(const std::wstring& currentFolder, const std::wstring& pathFront);
  ~CurrentFolderAndPath();
  CurrentFolderAndPath(const CurrentFolderAndPath&) = delete;
  CurrentFolderAndPath& operator=(const CurrentFolderAndPath&) = delete;

 private:
  std::wstring previousFolder_;
  std::wstring previousPath_;
};

// The file of the module of that name loaded in this process; empty when none is.
std::wstring LoadedModulePath(const wchar_t* name);

void WriteBytes(const std::wstring& path, const std::string& bytes);
std::string ReadBytes(const std::wstring& path);
bool FileExists(const std::wstring& path);
// The lines of a text, without their line ends (LF or CRLF).
std::vector<std::string> Lines(const std::string& text);

// A time-out for this machine: QUORVEL_TIMEOUT_SCALE times `ms` (default once), which a much
// slower machine than the usual one sets, such as the emulated 32-bit PC.
DWORD ScaledTimeout(DWORD ms);

// Every wait below is scaled by ScaledTimeout.
inline constexpr DWORD kUiTimeoutMs = 15000;
inline constexpr DWORD kUiPollMs = 20;

// The one wait of the tests: polls `condition` until it holds (true) or the time-out has passed
// (false).
template <typename Condition>
bool WaitFor(Condition condition, DWORD timeoutMs = kUiTimeoutMs) {
  const ULONGLONG end = GetTickCount64() + ScaledTimeout(timeoutMs);
  for (;;) {
    if (condition()) {
      return true;
    }
    if (GetTickCount64() >= end) {
      return false;
    }
    Sleep(kUiPollMs);
  }
}

// For what must not happen: true when `happened` stays false for the whole time-out.
template <typename Condition>
bool StaysFalse(Condition happened, DWORD timeoutMs) {
  return !WaitFor(happened, timeoutMs);
}

// A steady clock in milliseconds at the performance counter's resolution, for the benchmarks'
// figures.
double NowMs();

}  // namespace quorvel::test
