// Starts quorvel.exe in a folder of its own and drives its real windows with window messages.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "platform/unique_handle_win32.h"
#include "test_support.h"

namespace quorvel::test {

class ProgramRun {
 public:
  ProgramRun(const std::wstring& exePath, const std::wstring& arguments,
             const std::wstring& workingDirectory);
  ~ProgramRun();

  bool Started() const { return static_cast<bool>(process_); }
  // The system's error for a program that could not be started.
  DWORD StartError() const { return startError_; }
  // A visible top-level window of the program with this class; null at the time-out.
  HWND WaitForWindow(const wchar_t* className, DWORD timeoutMs = kUiTimeoutMs) const;
  // A window of the program that is hidden, or gone, within the time-out.
  bool WaitUntilHidden(HWND window, DWORD timeoutMs = kUiTimeoutMs) const;
  HWND WaitForMessageBox(DWORD timeoutMs = kUiTimeoutMs) const;
  // True when no message box of the program is open.
  bool NoMessageBox() const;
  // The exit code, or STILL_ACTIVE at the time-out.
  DWORD WaitForExit(DWORD timeoutMs = kUiTimeoutMs) const;
  DWORD ProcessId() const { return processId_; }

 private:
  UniqueHandle process_;
  DWORD processId_ = 0;
  DWORD startError_ = 0;
};

HWND Control(HWND window, int id);
std::wstring Text(HWND window);
void SetText(HWND control, const std::wstring& text);
bool IsShown(HWND window);
// Posted, not sent: a handler that opens a message box must not block the test.
void Click(HWND button);
std::vector<std::wstring> ComboEntries(HWND combo);
int ComboSelection(HWND combo);
// Selects an entry the way a user's pick arrives: the selection, then CBN_SELCHANGE.
void PickComboEntry(HWND combo, int index);
void PressKey(HWND control, WPARAM key);

struct MessageBoxContent {
  std::wstring text;
  std::wstring caption;
  HWND owner = nullptr;
  bool ownerDisabled = false;
};
MessageBoxContent ReadMessageBox(HWND box);
void PressOK(HWND box);

}  // namespace quorvel::test
