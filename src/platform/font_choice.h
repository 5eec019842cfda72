// A font as the program chooses it for a language, before any window turns it into pixels.
#pragma once

#include <string>

namespace quorvel {

inline constexpr int kCharsetDefault = 1;
inline constexpr int kCharsetShiftJis = 128;
inline constexpr int kCharsetGb2312 = 134;

struct FontSpec {
  std::wstring face;
  int points = 0;
  int charset = 0;
  bool bold = false;
  bool operator==(const FontSpec&) const = default;
};

}  // namespace quorvel
