// What a screen reader reads: a control's name as the system's accessibility interfaces hand it
// out, in this process or from another one, and the events that tell a reader to read again.
#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "test_support.h"

namespace quorvel::test {

// The name a screen reader says for a control; "<none>" when it gives no object or no name.
// The calling thread must have entered COM.
std::wstring AccessibleName(HWND control);
// The description, said after the name and the value; "<none>" as for the name.
std::wstring AccessibleDescription(HWND control);

// A property of a control as UI Automation, which Windows' own screen reader uses, reads it.
struct AutomationReading {
  std::wstring text;
  // Empty when the property was read; else what failed, with the system's answer.
  std::string failure;
};
// The UI Automation property ids the tests read.
inline constexpr int kAutomationName = 30005;
inline constexpr int kAutomationLegacyDescription = 30094;
// Through IUIAutomation::ElementFromHandle, as a client asks for it; a question unanswered
// within the time-out is a failure that names the step it stopped at.
AutomationReading AutomationProperty(HWND control, int propertyId, DWORD timeoutMs = 20000);

// The accessibility events of one process, as a screen reader hooked out of context receives
// them: delivered to this thread while it waits in WaitFor. One per thread at a time.
class WinEventRecorder {
 public:
  WinEventRecorder(DWORD processId, DWORD firstEvent, DWORD lastEvent);
  ~WinEventRecorder();
  WinEventRecorder(const WinEventRecorder&) = delete;
  WinEventRecorder& operator=(const WinEventRecorder&) = delete;

  bool Hooked() const { return hook_ != nullptr; }
  // Receives events until `event` has come for the client area of `control`, or the time-out.
  bool WaitFor(DWORD event, HWND control, DWORD timeoutMs = kUiTimeoutMs) const;

 private:
  std::vector<std::pair<DWORD, HWND>> received_;
  HWINEVENTHOOK hook_ = nullptr;
};

}  // namespace quorvel::test
