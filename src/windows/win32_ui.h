// The Win32 helpers under both windows: DPI scaling of the twip layout, GDI objects, and child
// controls.
#pragma once

#include <windows.h>

#include <string>

#include "platform/font_choice.h"

namespace quorvel {

UINT DpiOf(HWND hwnd);
// The DPI of the primary screen, where the program's windows first open.
UINT ScreenDpi();
int TwipsToPixels(int twips, UINT dpi);
// Window rectangle size for a client area given in twips and laid out at `layoutDpi`, with the
// frame of a window at `dpi`.
SIZE WindowSizeForClient(int clientTwipsWidth, int clientTwipsHeight, DWORD style, DWORD exStyle,
                         UINT dpi, UINT layoutDpi);

class Font {
 public:
  Font() = default;
  ~Font() { Reset(); }
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // Points in hundredths, so that 9.75 pt stays exact.
  void Create(const std::wstring& face, int hundredthPoints, int charset, bool bold, UINT dpi);
  void Create(const FontSpec& fontSpec, UINT dpi) {
    Create(fontSpec.face, fontSpec.points * 100, fontSpec.charset, fontSpec.bold, dpi);
  }
  HFONT Handle() const { return font_; }

 private:
  void Reset();
  HFONT font_ = nullptr;
};

// A device context, with a font selected into it if one is given, for as long as this lives:
// a window's (the screen's for null), taken here and released at the end, or one the system lends
// for drawing, which stays the lender's. The font selected before is put back at the end.
class DeviceContext {
 public:
  explicit DeviceContext(HWND window, HFONT font = nullptr);
  DeviceContext(HDC lent, HFONT font);
  ~DeviceContext();
  DeviceContext(const DeviceContext&) = delete;
  DeviceContext& operator=(const DeviceContext&) = delete;

  HDC Handle() const { return dc_; }
  // Puts the font selected before back, then selects `font` in its place.
  void Select(HFONT font);

 private:
  void Restore();

  HWND window_ = nullptr;
  bool taken_ = false;
  HDC dc_;
  bool selected_ = false;
  HGDIOBJ previous_ = nullptr;
};

class SolidBrush {
 public:
  explicit SolidBrush(COLORREF colour);
  ~SolidBrush();
  SolidBrush(const SolidBrush&) = delete;
  SolidBrush& operator=(const SolidBrush&) = delete;

  HBRUSH Handle() const { return brush_; }

 private:
  HBRUSH brush_;
};

std::wstring WindowText(HWND hwnd);
// Gives a word-wrapping label the font of `fontSpec`, made smaller in half points where its text
// would not fit otherwise: a wordy translation must not lose its last line.
void FitLabelFont(HWND label, const FontSpec& fontSpec, UINT dpi, Font& font);
HWND CreateChild(HWND parent, const wchar_t* className, const wchar_t* text, DWORD style,
                 DWORD exStyle, int id);
void SetFont(HWND control, const Font& font);
void PutBelowSiblings(HWND control);
void PlaceTwips(HWND control, int left, int top, int width, int height, UINT dpi);

}  // namespace quorvel
