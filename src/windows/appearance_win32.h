// The reading settings as the system holds them, and the brushes the coloured controls paint with.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "windows/appearance.h"
#include "windows/win32_ui.h"

namespace quorvel {

struct ReadingSettings {
  bool highContrast = false;
  int textScalePercent = kTextScaleSmallest;
  bool operator==(const ReadingSettings&) const = default;
};
using ReadingSettingsSource = std::function<ReadingSettings()>;

// High contrast as SystemParametersInfo tells it, and the user's "make text bigger".
ReadingSettings SystemReadingSettings();
SystemColours CurrentSystemColours();

// One brush per colour asked for, until the colours change.
class BrushBox {
 public:
  HBRUSH For(Colour colour);
  void Clear() { brushes_.clear(); }

 private:
  std::vector<std::pair<Colour, std::unique_ptr<SolidBrush>>> brushes_;
};

// The answer to a WM_CTLCOLOR* message: the device context takes the colours, the background's
// brush is returned.
LRESULT PaintControlWith(HDC dc, const ControlColours& colours, BrushBox& brushes);

}  // namespace quorvel
