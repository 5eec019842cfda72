#include "startup/repaint_win32.h"

#include <windows.h>

namespace quorvel {

namespace {

BOOL CALLBACK RepaintWindow(HWND window, LPARAM) {
  RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  return TRUE;
}

}  // namespace

void RepaintPendingWindows() { EnumThreadWindows(GetCurrentThreadId(), RepaintWindow, 0); }

}  // namespace quorvel
