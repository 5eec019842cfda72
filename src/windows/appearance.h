// How the windows look to a user who set the system up for reading: the colours of the controls
// that have colours of their own, with or without high contrast, and how much larger the text is.
#pragma once

#include <cstdint>
#include <optional>

namespace quorvel {

// A colour as the system gives it: 0x00BBGGRR.
using Colour = uint32_t;

constexpr Colour Rgb(uint8_t red, uint8_t green, uint8_t blue) {
  return static_cast<Colour>(red) | static_cast<Colour>(green) << 8 |
         static_cast<Colour>(blue) << 16;
}

// The system's colours that the coloured controls may take.
struct SystemColours {
  Colour window = 0;      // COLOR_WINDOW
  Colour windowText = 0;  // COLOR_WINDOWTEXT
};

struct ControlColours {
  Colour background = 0;
  Colour text = 0;
  bool operator==(const ControlColours&) const = default;
};

// What each control of its own colour paints with.
struct Palette {
  ControlColours label3;     // the set-up window's instruction
  ControlColours busyPanel;  // the set-up window's Frame1 and its two labels
  ControlColours lblMsg;     // the axis window's message
  bool operator==(const Palette&) const = default;
};

// The tool's own white, blue and yellow; in high contrast, the system's window colours only,
// which the user's scheme makes readable together.
Palette ChoosePalette(bool highContrast, const SystemColours& system);

// The system's "make text bigger" setting, in percent as the system stores it; 100 when it is
// not set. Values outside the system's own range are taken at its nearest end.
inline constexpr int kTextScaleSmallest = 100;
inline constexpr int kTextScaleLargest = 225;
int TextScalePercent(std::optional<uint32_t> stored);

}  // namespace quorvel
