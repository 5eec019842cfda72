/*
 * Starts a program as a child process and works its windows from outside with window messages, for
 * the tests. Windows are looked up by process id and class name, controls by their id, and lookups
 * that have to wait poll until a timeout. Reads are sent, so the answer is there on return; clicks
 * and keys are posted, so a test must wait for their effect. The child's lifetime is tied to the
 * object that started it.
 */
#include "ui_driver.h"

#include "test_support.h"

namespace quorvel::test {

namespace {

struct FindContext {
  DWORD processId;
  const wchar_t* className;
  bool requireVisible;
  HWND found;
};

// FALSE ends the enumeration, so the first match is kept; windows of other processes with the same
// class are passed over, which keeps parallel runs apart.
BOOL CALLBACK FindTopLevel(HWND hwnd, LPARAM lParam) {
  auto* context = reinterpret_cast<FindContext*>(lParam);
  DWORD processId = 0;
  GetWindowThreadProcessId(hwnd, &processId);
  if (processId != context->processId) {
    return TRUE;
  }
  wchar_t className[64] = {};
  GetClassNameW(hwnd, className, 64);
  if (wcscmp(className, context->className) != 0) {
    return TRUE;
  }
  if (context->requireVisible && !IsWindowVisible(hwnd)) {
    return TRUE;
  }
  context->found = hwnd;
  return FALSE;
}

HWND FindProgramWindow(DWORD processId, const wchar_t* className, bool requireVisible) {
  FindContext context{processId, className, requireVisible, nullptr};
  EnumWindows(FindTopLevel, reinterpret_cast<LPARAM>(&context));
  return context.found;
}

struct ChildContext {
  int id;
  HWND found;
};

// EnumChildWindows also descends into children of children, so a control nested in another is
// found too; the first with the id wins.
BOOL CALLBACK FindChild(HWND hwnd, LPARAM lParam) {
  auto* context = reinterpret_cast<ChildContext*>(lParam);
  if (GetDlgCtrlID(hwnd) == context->id) {
    context->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

ProgramRun::ProgramRun(const std::wstring& exePath, const std::wstring& arguments,
                       const std::wstring& workingDirectory) {
  GetDesktopWindow();
  // The quotes keep a path with spaces together as the program's first argument. CreateProcessW
  // may write into the command line, hence the mutable string.
  std::wstring commandLine = L"\"" + exePath + L"\"";
  if (!arguments.empty()) {
    commandLine += L" " + arguments;
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info{};
  // A program copied a moment ago can be refused for a moment under a loaded Wine (seen once in a
  // full parallel run): tried again a few times, and the last refusal is kept for the report.
  for (int attempt = 0; attempt < 4; ++attempt) {
    if (attempt > 0) {
      Sleep(ScaledTimeout(250));
    }
    if (CreateProcessW(exePath.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                       workingDirectory.c_str(), &startup, &info)) {
      const UniqueHandle thread(info.hThread);
      process_.Reset(info.hProcess);
      processId_ = info.dwProcessId;
      WaitForInputIdle(process_.Get(), ScaledTimeout(kUiTimeoutMs));
      return;
    }
    startError_ = GetLastError();
  }
}

ProgramRun::~ProgramRun() {
  // A zero wait only asks whether the process still runs. Termination is asynchronous, so the
  // second wait lets it really end before its files are cleaned up.
  if (process_ && WaitForSingleObject(process_.Get(), 0) == WAIT_TIMEOUT) {
    TerminateProcess(process_.Get(), 99);
    WaitForSingleObject(process_.Get(), ScaledTimeout(kUiTimeoutMs));
  }
}

// Null means either that the time ran out or that the program ended first.
HWND ProgramRun::WaitForWindow(const wchar_t* className, DWORD timeoutMs) const {
  HWND found = nullptr;
  // A program that has ended opens no window: a crash fails the wait at once.
  WaitFor(
      [&] {
        found = FindProgramWindow(processId_, className, true);
        return found != nullptr || !process_ ||
               WaitForSingleObject(process_.Get(), 0) == WAIT_OBJECT_0;
      },
      timeoutMs);
  return found;
}

// A destroyed window counts as hidden.
bool ProgramRun::WaitUntilHidden(HWND window, DWORD timeoutMs) const {
  return WaitFor([&] { return !IsWindow(window) || !IsWindowVisible(window); }, timeoutMs);
}

// #32770 is the system's class for dialogs in general, so another visible dialog of the program
// matches as well.
HWND ProgramRun::WaitForMessageBox(DWORD timeoutMs) const {
  return WaitForWindow(L"#32770", timeoutMs);
}

// Looks once, without waiting: the program must already have handled whatever could open a box.
bool ProgramRun::NoMessageBox() const {
  return FindProgramWindow(processId_, L"#32770", true) == nullptr;
}

// STILL_ACTIVE (259) stands for a program that never started or is still running after the
// timeout.
DWORD ProgramRun::WaitForExit(DWORD timeoutMs) const {
  if (!process_ || WaitForSingleObject(process_.Get(), ScaledTimeout(timeoutMs)) != WAIT_OBJECT_0) {
    return STILL_ACTIVE;
  }
  DWORD code = STILL_ACTIVE;
  GetExitCodeProcess(process_.Get(), &code);
  return code;
}

HWND Control(HWND window, int id) {
  ChildContext context{id, nullptr};
  EnumChildWindows(window, FindChild, reinterpret_cast<LPARAM>(&context));
  return context.found;
}

// Not SMTO_ABORTIFHUNG: a program whose thread has not looked at its queue for 5 s counts as
// hung, which on a slow machine is a busy one, and the text would silently come back empty.
std::wstring Text(HWND window) {
  // Holds 1023 characters and the terminator; longer text is cut. After a timeout, copied stays 0
  // and the result is empty.
  wchar_t buffer[1024] = {};
  DWORD_PTR copied = 0;
  SendMessageTimeoutW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(buffer), SMTO_NORMAL,
                      ScaledTimeout(kUiTimeoutMs), &copied);
  return std::wstring(buffer, copied);
}

void SetText(HWND control, const std::wstring& text) {
  DWORD_PTR result = 0;
  SendMessageTimeoutW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_NORMAL,
                      ScaledTimeout(kUiTimeoutMs), &result);
}

bool IsShown(HWND window) { return IsWindow(window) && IsWindowVisible(window); }

// Posted, since a sent click would block here as long as its handler shows a message box.
void Click(HWND button) { PostMessageW(button, BM_CLICK, 0, 0); }

std::vector<std::wstring> ComboEntries(HWND combo) {
  std::vector<std::wstring> entries;
  const auto count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    wchar_t buffer[256] = {};
    SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buffer));
    entries.emplace_back(buffer);
  }
  return entries;
}

int ComboSelection(HWND combo) { return static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0)); }

// CB_SETCURSEL sends no notification, so the parent gets the CBN_SELCHANGE a user's pick would
// cause.
void PickComboEntry(HWND combo, int index) {
  SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  PostMessageW(GetParent(combo), WM_COMMAND,
               MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(combo)), CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(combo));
}

void PressKey(HWND control, WPARAM key) {
  PostMessageW(control, WM_KEYDOWN, key, 1);
  // Bits 30 and 31 mark a key that was down and is now released; the low 1 is the repeat count.
  PostMessageW(control, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001));
}

MessageBoxContent ReadMessageBox(HWND box) {
  MessageBoxContent content;
  content.text = Text(GetDlgItem(box, 0xFFFF));
  content.caption = Text(box);
  content.owner = GetWindow(box, GW_OWNER);
  content.ownerDisabled = content.owner != nullptr && !IsWindowEnabled(content.owner);
  return content;
}

void PressOK(HWND box) {
  PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
}

}  // namespace quorvel::test
