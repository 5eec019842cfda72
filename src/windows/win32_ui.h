// The thin Win32 layer under both windows: one window class per window, DPI scaling of the
// twip layout, fonts, and child controls.
#pragma once

#include <windows.h>

#include <string>

#include "bus/kel_wrapper.h"
#include "startup/main_module.h"

namespace quorvel {

UINT DpiOf(HWND hwnd);
// The DPI of the primary screen, where the program's windows first open.
UINT ScreenDpi();
int TwipsToPixels(int twips, UINT dpi);
// Window rectangle size for a client area given in twips, at the window's DPI.
SIZE WindowSizeForClient(int clientTwipsWidth, int clientTwipsHeight, DWORD style, DWORD exStyle,
                         UINT dpi);

class Font {
 public:
  Font() = default;
  ~Font() { Reset(); }
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // Points in tenths, so that 9.75 pt stays exact.
  void Create(const std::wstring& face, int tenthPoints, int charset, bool bold, UINT dpi);
  void Create(const FontSpec& fontSpec, UINT dpi) {
    Create(fontSpec.face, fontSpec.points * 10, fontSpec.charset, fontSpec.bold, dpi);
  }
  HFONT Handle() const { return font_; }

 private:
  void Reset();
  HFONT font_ = nullptr;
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

// Base of the program's windows: `this` travels in WM_NCCREATE, every message goes to
// HandleMessage, and no exception leaves the window procedure.
class Win32Window {
 public:
  virtual ~Win32Window();
  Win32Window() = default;
  Win32Window(const Win32Window&) = delete;
  Win32Window& operator=(const Win32Window&) = delete;

  HWND Hwnd() const { return hwnd_; }
  // False once destruction has begun.
  bool Alive() const { return hwnd_ != nullptr && !destroying_; }

 protected:
  // Created hidden at its final size: one window, no later resize.
  bool CreateTopLevel(const wchar_t* className, DWORD style, DWORD exStyle, HBRUSH background,
                      RECT bounds);
  virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;
  LRESULT Default(UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(hwnd_, message, wParam, lParam);
  }

 private:
  static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
  HWND hwnd_ = nullptr;
  bool destroying_ = false;
};

// Moves a window to the rectangle that WM_DPICHANGED suggests.
void MoveToSuggestedRect(HWND hwnd, LPARAM lParam);

// The white busy panel: a plain child window that colours its labels.
HWND CreateBusyPanel(HWND parent, int id);

}  // namespace quorvel

namespace quorvel {

// The common-controls progress bar. Value counts in double steps as the search sets it, but
// the control is told only when the drawn bar would change: each position message repaints.
class Win32ProgressBar final : public ProgressIndicator {
 public:
  void Attach(HWND control);
  HWND Handle() const { return control_; }
  void SetMin(double value) override;
  void SetMax(double value) override;
  void SetValue(double value) override;
  double Min() const override { return min_; }
  double Max() const override { return max_; }
  double Value() const override { return value_; }
  void SetVisible(bool visible) override;
  // After a resize the drawn position must be recomputed.
  void Refresh();

 private:
  int DrawnPixels() const;
  void Push();

  HWND control_ = nullptr;
  double min_ = 0;
  double max_ = 100;
  double value_ = 0;
  int drawn_ = -1;
};

}  // namespace quorvel
