// Programs beside the stand-in library in a folder of their own, on the bus a test describes,
// with the steps a test takes on quorvel.exe's windows and what the library was asked to do.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "call_log.h"
#include "test_support.h"
#include "ui_driver.h"

namespace quorvel::test {

class ProgramFolder {
 public:
  // `programs` of the build's bin folder beside the stand-in; `busConfig` as SetBusConfig takes it.
  explicit ProgramFolder(const std::string& busConfig,
                         const std::vector<std::wstring>& programs = {L"quorvel.exe"});

  // The stand-in's config becomes `busConfig` added to one that logs every call (polls only
  // when they change).
  void SetBusConfig(const std::string& busConfig) const;
  // quorvel.exe started in the folder.
  std::unique_ptr<ProgramRun> Start(const std::wstring& arguments = L"") const;
  const TempFolder& Folder() const { return folder_; }
  const CallLog& Log() const { return log_; }

 private:
  TempFolder folder_;
  CallLog log_;
};

// Picks the port entry on the set-up window and presses Set; the set-up window, or null.
HWND PressSet(ProgramRun& run, int portIndex);
// A search on that port; the axis window once it is shown, or null.
HWND Search(ProgramRun& run, int portIndex);
// Reads the next message box of the program and presses its OK; a box that does not come, or
// stays, is a failure.
MessageBoxContent CloseMessageBox(ProgramRun& run, DWORD timeoutMs = kUiTimeoutMs);
bool WaitUntilShown(HWND control, DWORD timeoutMs = kUiTimeoutMs);

}  // namespace quorvel::test
