#include <gtest/gtest.h>

#include <optional>

#include "windows/appearance.h"

namespace quorvel {
namespace {

constexpr Colour kWhite = Rgb(255, 255, 255);
constexpr Colour kBlack = Rgb(0, 0, 0);
constexpr Colour kBlue = Rgb(0, 0, 255);
constexpr Colour kPaleYellow = Rgb(255, 255, 128);

TEST(PaletteTest, WithoutHighContrastTheToolKeepsItsOwnColours) {
  const SystemColours system{Rgb(192, 192, 192), Rgb(0, 0, 128)};
  const Palette palette = ChoosePalette(false, system);
  EXPECT_EQ(palette.label3, (ControlColours{kWhite, Rgb(0, 0, 128)}));
  EXPECT_EQ(palette.busyPanel, (ControlColours{kWhite, kBlue}));
  EXPECT_EQ(palette.lblMsg, (ControlColours{kPaleYellow, kBlack}));
}

// The schemes Windows offers, and one of a user's own: every coloured control takes the scheme's
// window colours, and none of the tool's own white, blue or yellow is left.
TEST(PaletteTest, InHighContrastEveryControlTakesTheSchemesWindowColours) {
  for (const SystemColours& scheme : {
           SystemColours{kBlack, kWhite},                     // High Contrast Black
           SystemColours{kWhite, kBlack},                     // High Contrast White
           SystemColours{kBlack, Rgb(255, 255, 0)},           // High Contrast #1
           SystemColours{Rgb(32, 0, 64), Rgb(200, 255, 200)}  // a user's own
       }) {
    const ControlColours window{scheme.window, scheme.windowText};
    const Palette palette = ChoosePalette(true, scheme);
    EXPECT_EQ(palette.label3, window);
    EXPECT_EQ(palette.busyPanel, window);
    EXPECT_EQ(palette.lblMsg, window);
  }
}

TEST(TextScaleTest, TheStoredPercentWithinTheSystemsRange) {
  struct Case {
    std::optional<uint32_t> stored;
    int percent;
  };
  for (const Case& c : {
           Case{std::nullopt, 100},
           Case{100, 100},
           Case{150, 150},
           Case{225, 225},
           Case{0, 100},
           Case{99, 100},
           Case{226, 225},
           Case{0xFFFFFFFF, 225},
       }) {
    EXPECT_EQ(TextScalePercent(c.stored), c.percent) << c.stored.value_or(12345);
  }
}

}  // namespace
}  // namespace quorvel
