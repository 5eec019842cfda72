// quorvel.exe beside the stand-in library in a folder of their own, on the bus a test
// describes, with the steps a test takes on the windows and what the library was asked to do.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "test_support.h"
#include "ui_driver.h"

namespace quorvel::test {

class ProgramFolder {
 public:
  // `busConfig` is added to a config that logs every call (polls only when they change).
  explicit ProgramFolder(const std::string& busConfig);

  std::unique_ptr<ProgramRun> Start(const std::wstring& arguments = L"") const;
  const TempFolder& Folder() const { return folder_; }

  // Every line of the call log, as written (the simulator's remarks left out).
  std::vector<std::string> LogLines() const;
  // The calls in order, without the set-up polling and without the notes after the result.
  std::vector<std::string> Calls() const;
  // The calls from the first one that starts with `from`.
  std::vector<std::string> CallsFrom(const std::string& from) const;
  // The same, once there are at least `count` of them (or at the time-out).
  std::vector<std::string> WaitForCalls(const std::string& from, size_t count) const;
  std::string LastCall() const;

 private:
  TempFolder folder_;
};

// Picks the port entry on the set-up window and presses Set; the set-up window, or null.
HWND PressSet(ProgramRun& run, int portIndex);
// A search on that port; the axis window once it is shown, or null.
HWND Search(ProgramRun& run, int portIndex);
// Reads the next message box of the program and presses its OK.
MessageBoxContent CloseMessageBox(ProgramRun& run, DWORD timeoutMs = kUiTimeoutMs);
bool WaitUntilShown(HWND control, DWORD timeoutMs = kUiTimeoutMs);

}  // namespace quorvel::test
