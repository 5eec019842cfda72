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

void RepaintBetweenCalls::operator()() {
  const uint64_t now = GetTickCount64();
  if (now - lastMs_ < intervalMs_) {
    return;
  }
  RepaintPendingWindows();
  lastMs_ = GetTickCount64();
}

}  // namespace quorvel
