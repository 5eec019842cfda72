#include "windows/appearance.h"

#include <algorithm>

namespace quorvel {

namespace {

constexpr Colour kWhite = Rgb(255, 255, 255);
constexpr Colour kBlack = Rgb(0, 0, 0);
constexpr Colour kBlue = Rgb(0, 0, 255);
constexpr Colour kPaleYellow = Rgb(255, 255, 128);

}  // namespace

Palette ChoosePalette(bool highContrast, const SystemColours& system) {
  if (highContrast) {
    const ControlColours window{system.window, system.windowText};
    return {window, window, window};
  }
  return {
      {kWhite, system.windowText},
      {kWhite, kBlue},
      {kPaleYellow, kBlack},
  };
}

int TextScalePercent(std::optional<uint32_t> stored) {
  if (!stored) {
    return kTextScaleSmallest;
  }
  return static_cast<int>(std::clamp<uint32_t>(*stored, kTextScaleSmallest, kTextScaleLargest));
}

}  // namespace quorvel
