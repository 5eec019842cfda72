// What both windows share below their layout tables and handlers: the class registered once,
// `this` travelling in WM_NCCREATE, the controls built and placed from a table in twips, the
// fonts of the language by role, DPI changes, the user's reading settings (high contrast, larger
// text), a focus that stays visible, and the unload and destroy notifications. No exception
// leaves the window procedure.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "platform/font_choice.h"
#include "windows/appearance_win32.h"
#include "windows/win32_ui.h"

namespace quorvel {

enum class FontRole {
  None,
  Normal,
  Bold,
  // FontNormal, made smaller where the text would not fit otherwise.
  Fitted,
  // "MS Sans Serif" 9.75 pt in every language.
  Own,
};

// One control of a window's layout table. Positions are in twips, in the client area of the
// window or of the control named by parentId; frames do not hold controls in Win32, so a control
// in a frame is placed by the frame's position plus its own.
struct ControlLayout {
  int id;
  int parentId;  // 0: the window itself
  const wchar_t* className;
  DWORD style;
  DWORD exStyle;
  int left, top, width, height;
  FontRole font;
  const wchar_t* text = L"";
};

// Registers a window class of this program unless it is registered already.
bool RegisterClassOnce(const wchar_t* className, WNDPROC procedure, HBRUSH background,
                       bool withIcon);

class BaseWindow {
 public:
  virtual ~BaseWindow();
  BaseWindow(const BaseWindow&) = delete;
  BaseWindow& operator=(const BaseWindow&) = delete;

  HWND Hwnd() const { return hwnd_; }
  // False once destruction has begun.
  bool Alive() const { return hwnd_ != nullptr && !destroying_; }

  // Where the window reads the user's reading settings (the system's by default). Read at once,
  // as when the system says they changed: a test can switch them where the system cannot.
  void ReadSettingsFrom(ReadingSettingsSource source);

 protected:
  BaseWindow(std::span<const ControlLayout> controls, std::function<void()> onDestroyed)
      : controls_(controls), onDestroyed_(std::move(onDestroyed)) {}

  // Created hidden at its final size for the client area, at the DPI of the screen it opens on,
  // with every control of the table.
  bool CreateTopLevel(const wchar_t* className, HBRUSH background, int clientWidthTwips,
                      int clientHeightTwips);
  // Null before the controls exist.
  HWND Control(int id) const;
  // What the window lays out and draws at: its screen's DPI, made larger with the text.
  UINT Dpi() const {
    return static_cast<UINT>(MulDiv(static_cast<int>(dpi_), reading_.textScalePercent, 100));
  }
  const Palette& Colours() const { return palette_; }
  // The answer to a WM_CTLCOLOR* message for a control of these colours.
  LRESULT PaintControl(WPARAM dc, const ControlColours& colours) {
    return PaintControlWith(reinterpret_cast<HDC>(dc), colours, brushes_);
  }

  // The language's fonts, given to every control by its role.
  void UseFonts(const FontSpec& normal, const FontSpec& bold);
  // After the text of a fitted label changed.
  void RefitLabels();

  // Both run when the window is built and again when it moves to a screen of another DPI.
  virtual void CreateFonts();
  virtual void Layout();

  // The window's unload handler: runs while it is being destroyed, before the host hears of it.
  virtual void OnUnload() = 0;
  // The window has become the active one; the focus is back on its control.
  virtual void OnActivated() {}
  // Every message the base does not handle itself.
  virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return Default(message, wParam, lParam);
  }
  LRESULT Default(UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(hwnd_, message, wParam, lParam);
  }

 private:
  static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
  LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);
  void CreateControls();
  void FitEditHeights();
  void RememberFocus();
  // The control that had the focus when the window was left, else its first tab stop.
  void RestoreFocus();
  void MoveToSuggestedRect(LPARAM lParam);
  SIZE WindowSize() const;
  // Run when the window is built and whenever the system's colours or settings change.
  void ApplyReadingSettings();

  std::span<const ControlLayout> controls_;
  std::vector<HWND> handles_;  // one per entry of controls_
  std::function<void()> onDestroyed_;
  FontSpec normalSpec_;
  FontSpec boldSpec_;
  Font normal_;
  Font bold_;
  Font own_;
  // One per fitted label, in table order: each may end up at its own size.
  std::vector<std::unique_ptr<Font>> fitted_;
  HWND focus_ = nullptr;
  UINT dpi_ = 96;
  int clientWidthTwips_ = 0;
  int clientHeightTwips_ = 0;
  ReadingSettingsSource readingSettings_ = SystemReadingSettings;
  ReadingSettings reading_;
  Palette palette_;
  BrushBox brushes_;
  HWND hwnd_ = nullptr;
  bool destroying_ = false;
};

}  // namespace quorvel
