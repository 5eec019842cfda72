#include "program_folder.h"

#include <gtest/gtest.h>

#include "windows/control_ids.h"

namespace quorvel::test {

ProgramFolder::ProgramFolder(const std::string& busConfig,
                             const std::vector<std::wstring>& programs)
    : log_(folder_.File(L"calls.log")) {
  for (const std::wstring& program : programs) {
    folder_.CopyFromBuild(program);
  }
  folder_.CopyFromBuild(L"ZVNTCOM.DLL");
  SetBusConfig(busConfig);
}

void ProgramFolder::SetBusConfig(const std::string& busConfig) const {
  WriteBytes(folder_.File(L"zvntsim.cfg"), "log calls.log\n" + busConfig);
}

std::unique_ptr<ProgramRun> ProgramFolder::Start(const std::wstring& arguments) const {
  auto run = std::make_unique<ProgramRun>(folder_.File(L"quorvel.exe"), arguments, folder_.Path());
  EXPECT_TRUE(run->Started()) << "CreateProcess refused it: error " << run->StartError();
  return run;
}

HWND PressSet(ProgramRun& run, int portIndex) {
  HWND comSet = run.WaitForWindow(control_id::kComSetClass);
  if (comSet == nullptr) {
    return nullptr;
  }
  WaitUntilShown(Control(comSet, control_id::kCmdOK));
  SendMessageW(Control(comSet, control_id::kCmbPort), CB_SETCURSEL, static_cast<WPARAM>(portIndex),
               0);
  Click(Control(comSet, control_id::kCmdOK));
  return comSet;
}

HWND Search(ProgramRun& run, int portIndex) {
  return PressSet(run, portIndex) != nullptr ? run.WaitForWindow(control_id::kQuorvel1Class)
                                             : nullptr;
}

MessageBoxContent CloseMessageBox(ProgramRun& run, DWORD timeoutMs) {
  HWND box = run.WaitForMessageBox(timeoutMs);
  EXPECT_NE(box, nullptr) << "no message box; program state " << run.WaitForExit(0);
  if (box == nullptr) {
    return {};
  }
  const MessageBoxContent content = ReadMessageBox(box);
  PressOK(box);
  EXPECT_TRUE(run.WaitUntilHidden(box)) << "the box stayed after OK";
  return content;
}

bool WaitUntilShown(HWND control, DWORD timeoutMs) {
  return WaitFor([control] { return IsShown(control); }, timeoutMs);
}

}  // namespace quorvel::test
