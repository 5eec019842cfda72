#include "startup/ui_text.h"

namespace quorvel {

void LoadUiTexts(UiTexts& uiText, int base, const TextSource& source) {
  for (int slot : kUiTextSlotsUsed) {
    uiText[static_cast<size_t>(slot)] = source(base + slot);
  }
}

void LoadExtraTexts(ExtraTexts& extra, int base, const TextSource& source) {
  for (size_t i = 0; i < extra.size(); ++i) {
    extra[i] = source(base + kExtraTextFirstId + static_cast<int>(i));
  }
}

std::wstring FormatText(std::wstring_view pattern, std::initializer_list<std::wstring_view> args) {
  std::wstring out;
  out.reserve(pattern.size());
  for (size_t i = 0; i < pattern.size(); ++i) {
    const wchar_t c = pattern[i];
    if (c == L'%' && i + 1 < pattern.size() && pattern[i + 1] >= L'1' && pattern[i + 1] <= L'9') {
      const auto index = static_cast<size_t>(pattern[i + 1] - L'1');
      if (index < args.size()) {
        out += *(args.begin() + index);
      }
      ++i;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace quorvel
