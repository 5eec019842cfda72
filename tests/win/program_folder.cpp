#include "program_folder.h"

#include <sstream>

#include "windows/control_ids.h"

namespace quorvel::test {

namespace {

bool StartsWith(const std::string& text, const std::string& start) {
  return text.rfind(start, 0) == 0;
}

}  // namespace

ProgramFolder::ProgramFolder(const std::string& busConfig) {
  folder_.CopyFromBuild(L"quorvel.exe");
  folder_.CopyFromBuild(L"ZVNTCOM.DLL");
  WriteBytes(folder_.File(L"zvntsim.cfg"), "log calls.log\n" + busConfig);
}

std::unique_ptr<ProgramRun> ProgramFolder::Start(const std::wstring& arguments) const {
  return std::make_unique<ProgramRun>(folder_.File(L"quorvel.exe"), arguments, folder_.Path());
}

std::vector<std::string> ProgramFolder::LogLines() const {
  std::vector<std::string> lines;
  std::istringstream log(ReadBytes(folder_.File(L"calls.log")));
  for (std::string line; std::getline(log, line);) {
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    if (!line.empty() && line[0] != '#') {
      lines.push_back(line);
    }
  }
  return lines;
}

std::vector<std::string> ProgramFolder::Calls() const {
  std::vector<std::string> calls;
  for (std::string line : LogLines()) {
    if (StartsWith(line, "_init_zvnt_config@24") || StartsWith(line, "_get_zvnt_state@0")) {
      continue;
    }
    const size_t arrow = line.find(" -> ");
    if (arrow != std::string::npos) {
      line = line.substr(0, line.find(' ', arrow + 4));
    }
    calls.push_back(line);
  }
  return calls;
}

std::vector<std::string> ProgramFolder::CallsFrom(const std::string& from) const {
  const std::vector<std::string> calls = Calls();
  for (size_t i = 0; i < calls.size(); ++i) {
    if (StartsWith(calls[i], from)) {
      return {calls.begin() + static_cast<std::ptrdiff_t>(i), calls.end()};
    }
  }
  return {};
}

std::vector<std::string> ProgramFolder::WaitForCalls(const std::string& from, size_t count) const {
  std::vector<std::string> calls;
  const ULONGLONG end = GetTickCount64() + kUiTimeoutMs;
  while ((calls = CallsFrom(from)).size() < count && GetTickCount64() < end) {
    Sleep(20);
  }
  return calls;
}

std::string ProgramFolder::LastCall() const {
  const std::vector<std::string> calls = Calls();
  return calls.empty() ? std::string() : calls.back();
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
  if (box == nullptr) {
    return {};
  }
  const MessageBoxContent content = ReadMessageBox(box);
  PressOK(box);
  run.WaitUntilHidden(box);
  return content;
}

bool WaitUntilShown(HWND control, DWORD timeoutMs) {
  const ULONGLONG end = GetTickCount64() + timeoutMs;
  while (!IsShown(control)) {
    if (GetTickCount64() >= end) {
      return false;
    }
    Sleep(20);
  }
  return true;
}

}  // namespace quorvel::test
