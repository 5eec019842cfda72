#include "startup/repaint_win32.h"

#include <windows.h>

namespace quorvel {

namespace {

// A window that does not validate its update region would be offered WM_PAINT for ever.
constexpr int kMostPaintsAtOnce = 64;

}  // namespace

void RepaintPendingWindows() {
  MSG message;
  for (int i = 0; i < kMostPaintsAtOnce &&
                  PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE | PM_QS_PAINT | PM_NOYIELD);
       ++i) {
    DispatchMessageW(&message);
  }
}

}  // namespace quorvel
