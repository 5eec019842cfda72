#include "windows/appearance_win32.h"

#include <optional>

namespace quorvel {

namespace {

// Where Windows keeps "make text bigger" (Settings, Ease of Access, Display).
std::optional<uint32_t> StoredTextScale() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Accessibility", 0, KEY_QUERY_VALUE,
                    &key) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  DWORD value = 0;
  DWORD size = sizeof(value);
  DWORD type = 0;
  const LSTATUS status = RegQueryValueExW(key, L"TextScaleFactor", nullptr, &type,
                                          reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || type != REG_DWORD) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

ReadingSettings SystemReadingSettings() {
  ReadingSettings settings;
  HIGHCONTRASTW highContrast{};
  highContrast.cbSize = sizeof(highContrast);
  settings.highContrast =
      SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(highContrast), &highContrast, 0) &&
      (highContrast.dwFlags & HCF_HIGHCONTRASTON) != 0;
  settings.textScalePercent = TextScalePercent(StoredTextScale());
  return settings;
}

SystemColours CurrentSystemColours() {
  return {GetSysColor(COLOR_WINDOW), GetSysColor(COLOR_WINDOWTEXT)};
}

HBRUSH BrushBox::For(Colour colour) {
  for (const auto& [made, brush] : brushes_) {
    if (made == colour) {
      return brush->Handle();
    }
  }
  brushes_.emplace_back(colour, std::make_unique<SolidBrush>(colour));
  return brushes_.back().second->Handle();
}

LRESULT PaintControlWith(HDC dc, const ControlColours& colours, BrushBox& brushes) {
  SetTextColor(dc, colours.text);
  SetBkColor(dc, colours.background);
  return reinterpret_cast<LRESULT>(brushes.For(colours.background));
}

}  // namespace quorvel
