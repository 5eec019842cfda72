#include "windows/base_window_win32.h"

#include <commctrl.h>

#include "resources/resource_ids.h"

namespace quorvel {

namespace {

constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kExStyle = WS_EX_CONTROLPARENT;

bool IsGroupBox(const ControlLayout& layout) {
  return wcscmp(layout.className, WC_BUTTONW) == 0 && (layout.style & BS_TYPEMASK) == BS_GROUPBOX;
}

}  // namespace

bool RegisterClassOnce(const wchar_t* className, WNDPROC procedure, HBRUSH background,
                       bool withIcon) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass{};
  if (GetClassInfoExW(instance, className, &windowClass)) {
    return true;
  }
  windowClass = {};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = instance;
  if (withIcon) {
    windowClass.hIcon = static_cast<HICON>(
        LoadImageW(instance, MAKEINTRESOURCEW(IDI_QUORVEL), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
    windowClass.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_QUORVEL),
                                                        IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                        GetSystemMetrics(SM_CYSMICON), 0));
  }
  windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
  windowClass.hbrBackground = background;
  windowClass.lpszClassName = className;
  return RegisterClassExW(&windowClass) != 0;
}

BaseWindow::~BaseWindow() {
  if (hwnd_ != nullptr) {
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
  }
}

bool BaseWindow::CreateTopLevel(const wchar_t* className, HBRUSH background, int clientWidthTwips,
                                int clientHeightTwips) {
  if (!RegisterClassOnce(className, Procedure, background, true)) {
    return false;
  }
  dpi_ = ScreenDpi();
  clientWidthTwips_ = clientWidthTwips;
  clientHeightTwips_ = clientHeightTwips;
  reading_ = readingSettings_();
  const SIZE size = WindowSize();
  if (CreateWindowExW(kExStyle, className, L"", kStyle, 0, 0, size.cx, size.cy, nullptr, nullptr,
                      GetModuleHandleW(nullptr), this) == nullptr) {
    return false;
  }
  ApplyReadingSettings();
  // Keyboard users see where the focus is from the start, mouse users too.
  SendMessageW(hwnd_, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
  return true;
}

SIZE BaseWindow::WindowSize() const {
  return WindowSizeForClient(clientWidthTwips_, clientHeightTwips_, kStyle, kExStyle, dpi_, Dpi());
}

void BaseWindow::ReadSettingsFrom(ReadingSettingsSource source) {
  readingSettings_ = std::move(source);
  if (hwnd_ != nullptr) {
    ApplyReadingSettings();
  }
}

// Larger text makes the whole window larger, as a dialog laid out in units of its font grows with
// it: nothing is cut off, and the layout keeps its proportions.
void BaseWindow::ApplyReadingSettings() {
  const ReadingSettings settings = readingSettings_();
  const bool textScaleChanged = settings.textScalePercent != reading_.textScalePercent;
  reading_ = settings;
  palette_ = ChoosePalette(reading_.highContrast, CurrentSystemColours());
  brushes_.Clear();
  if (textScaleChanged) {
    CreateFonts();
    Layout();
    const SIZE size = WindowSize();
    SetWindowPos(hwnd_, nullptr, 0, 0, size.cx, size.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

HWND BaseWindow::Control(int id) const {
  for (size_t i = 0; i < handles_.size(); ++i) {
    if (controls_[i].id == id) {
      return handles_[i];
    }
  }
  return nullptr;
}

void BaseWindow::CreateControls() {
  dpi_ = DpiOf(hwnd_);
  handles_.clear();
  for (const ControlLayout& layout : controls_) {
    HWND parent = layout.parentId == 0 ? hwnd_ : Control(layout.parentId);
    handles_.push_back(CreateChild(parent, layout.className, layout.text, layout.style,
                                   layout.exStyle, layout.id));
  }
  // A frame lies below the controls it holds, or it would hide them.
  for (size_t i = 0; i < handles_.size(); ++i) {
    if (IsGroupBox(controls_[i])) {
      PutBelowSiblings(handles_[i]);
    }
  }
  Layout();
}

void BaseWindow::Layout() {
  for (size_t i = 0; i < handles_.size(); ++i) {
    const ControlLayout& layout = controls_[i];
    PlaceTwips(handles_[i], layout.left, layout.top, layout.width, layout.height, Dpi());
  }
  FitEditHeights();
}

// A text box is at least as tall as a line of its font: a face with tall ascents and descents, as
// some Japanese and Chinese ones have, must not lose the bottom of its line.
void BaseWindow::FitEditHeights() {
  for (size_t i = 0; i < handles_.size(); ++i) {
    if (wcscmp(controls_[i].className, WC_EDITW) != 0) {
      continue;
    }
    HWND edit = handles_[i];
    HDC dc = GetDC(edit);
    HGDIOBJ previous =
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(edit, WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, previous);
    ReleaseDC(edit, dc);
    RECT outer{};
    RECT client{};
    GetWindowRect(edit, &outer);
    GetClientRect(edit, &client);
    const int needed = metrics.tmHeight + (outer.bottom - outer.top) - client.bottom;
    if (outer.bottom - outer.top < needed) {
      SetWindowPos(edit, nullptr, 0, 0, outer.right - outer.left, needed,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
}

void BaseWindow::UseFonts(const FontSpec& normal, const FontSpec& bold) {
  normalSpec_ = normal;
  boldSpec_ = bold;
  CreateFonts();
}

void BaseWindow::CreateFonts() {
  normal_.Create(normalSpec_, Dpi());
  bold_.Create(boldSpec_, Dpi());
  own_.Create(L"MS Sans Serif", 975, kCharsetDefault, false, Dpi());
  for (size_t i = 0; i < handles_.size(); ++i) {
    switch (controls_[i].font) {
      case FontRole::Normal:
        SetFont(handles_[i], normal_);
        break;
      case FontRole::Bold:
        SetFont(handles_[i], bold_);
        break;
      case FontRole::Own:
        SetFont(handles_[i], own_);
        break;
      case FontRole::Fitted:
      case FontRole::None:
        break;
    }
  }
  RefitLabels();
  FitEditHeights();
}

void BaseWindow::RefitLabels() {
  size_t fitted = 0;
  for (size_t i = 0; i < handles_.size(); ++i) {
    if (controls_[i].font == FontRole::Fitted) {
      if (fitted == fitted_.size()) {
        fitted_.push_back(std::make_unique<Font>());
      }
      FitLabelFont(handles_[i], normalSpec_, Dpi(), *fitted_[fitted++]);
    }
  }
}

// A message box takes the focus along when it opens; without this, the window would get it back
// on the frame, where Enter and Space do nothing until the user clicks a control.
void BaseWindow::RememberFocus() {
  HWND focus = GetFocus();
  if (focus != nullptr && IsChild(hwnd_, focus)) {
    focus_ = focus;
  }
}

void BaseWindow::RestoreFocus() {
  HWND target = focus_;
  if (target == nullptr || !IsWindow(target) || !IsChild(hwnd_, target) ||
      !IsWindowVisible(target) || !IsWindowEnabled(target)) {
    target = GetNextDlgTabItem(hwnd_, nullptr, FALSE);
  }
  SetFocus(target != nullptr ? target : hwnd_);
}

void BaseWindow::MoveToSuggestedRect(LPARAM lParam) {
  const auto* suggested = reinterpret_cast<const RECT*>(lParam);
  SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
               suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT BaseWindow::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      CreateControls();
      return 0;
    case WM_DPICHANGED:
      dpi_ = LOWORD(wParam);
      CreateFonts();
      Layout();
      MoveToSuggestedRect(lParam);
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) {
        RememberFocus();
      } else {
        if (HIWORD(wParam) == 0) {
          RestoreFocus();
        }
        OnActivated();
      }
      return 0;
    case WM_SYSCOLORCHANGE:
      // The common controls hear of it only from their parent.
      for (HWND control : handles_) {
        SendMessageW(control, message, wParam, lParam);
      }
      ApplyReadingSettings();
      return 0;
    case WM_SETTINGCHANGE:
      // High contrast switched, or the text size: the system says which only sometimes.
      ApplyReadingSettings();
      return Default(message, wParam, lParam);
    case WM_CHANGEUISTATE:
    case WM_UPDATEUISTATE:
      // Nothing hides the focus: without a mouse, the focus is all there is to go by.
      if (LOWORD(wParam) == UIS_SET || LOWORD(wParam) == UIS_INITIALIZE) {
        wParam = MAKEWPARAM(LOWORD(wParam), HIWORD(wParam) & ~UISF_HIDEFOCUS);
      }
      return Default(message, wParam, lParam);
    case WM_DESTROY:
      OnUnload();
      if (onDestroyed_) {
        onDestroyed_();
      }
      return 0;
    default:
      return HandleMessage(message, wParam, lParam);
  }
}

LRESULT CALLBACK BaseWindow::Procedure(HWND hwnd, UINT message, WPARAM wParam,
                                       LPARAM lParam) noexcept {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    auto* self = static_cast<BaseWindow*>(create->lpCreateParams);
    self->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<BaseWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self == nullptr) {
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
  if (message == WM_DESTROY) {
    self->destroying_ = true;
  }
  LRESULT result = 0;
  try {
    result = self->Dispatch(message, wParam, lParam);
  } catch (...) {
    result = DefWindowProcW(hwnd, message, wParam, lParam);
  }
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    self->hwnd_ = nullptr;
  }
  return result;
}

}  // namespace quorvel
