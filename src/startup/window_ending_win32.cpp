// The window's last word, apart from the handler itself: it alone shows a box, and the console
// companion, which links the handler, is to start without the window system's libraries.
#include <windows.h>

#include <cwchar>
#include <string>

#include "startup/last_chance_win32.h"
#include "startup/message_boxes.h"

namespace quorvel {

LastChanceEnding WindowEnding(const MainModule& shared, ZvntCallGuard& guard) {
  LastChanceEnding ending;
  ending.libraryFault = [&shared, &guard](const ZvntFault& fault) -> unsigned {
    const std::string name = fault.exportName != nullptr ? fault.exportName : "?";
    wchar_t code[16] = {};
    std::swprintf(code, 16, L"0x%08lX", static_cast<unsigned long>(fault.code));
    const MessageBoxSpec box = ExtraNotice(shared, ExtraText::LibraryFailed,
                                           {std::wstring(name.begin(), name.end()), code});
    // Task-modal: none of the program's windows takes input any more, but they still repaint.
    MessageBoxW(nullptr, box.text.c_str(), box.caption.c_str(),
                box.style | MB_TASKMODAL | MB_SETFOREGROUND);
    CloseWhatCanBeClosed(guard);
    return kExitBusLibraryFailed;
  };
  return ending;
}

}  // namespace quorvel
