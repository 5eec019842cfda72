#include "windows/win32_ui.h"

#include <commctrl.h>

#include <algorithm>

#include "platform/late_bound_win32.h"
#include "resources/resource_ids.h"

namespace quorvel {

namespace {

constexpr COLORREF kBusyTextColour = RGB(0, 0, 255);

LRESULT CALLBACK BusyPanelProcedure(HWND hwnd, UINT message, WPARAM wParam,
                                    LPARAM lParam) noexcept {
  switch (message) {
    case WM_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      SetTextColor(dc, kBusyTextColour);
      SetBkColor(dc, RGB(255, 255, 255));
      return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
    }
    case WM_NCHITTEST:
      return HTTRANSPARENT;
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

}  // namespace

UINT ScreenDpi() { return DpiOf(nullptr); }

UINT DpiOf(HWND hwnd) {
  const auto getDpiForWindow = LateBound().GetDpiForWindow;
  if (getDpiForWindow != nullptr && hwnd != nullptr) {
    const UINT dpi = getDpiForWindow(hwnd);
    if (dpi != 0) {
      return dpi;
    }
  }
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<UINT>(dpi) : 96U;
}

int TwipsToPixels(int twips, UINT dpi) { return MulDiv(twips, static_cast<int>(dpi), 1440); }

SIZE WindowSizeForClient(int clientTwipsWidth, int clientTwipsHeight, DWORD style, DWORD exStyle,
                         UINT dpi) {
  RECT rect{0, 0, TwipsToPixels(clientTwipsWidth, dpi), TwipsToPixels(clientTwipsHeight, dpi)};
  const auto adjustForDpi = LateBound().AdjustWindowRectExForDpi;
  if (adjustForDpi == nullptr || !adjustForDpi(&rect, style, FALSE, exStyle, dpi)) {
    AdjustWindowRectEx(&rect, style, FALSE, exStyle);
  }
  return {rect.right - rect.left, rect.bottom - rect.top};
}

void Font::Create(const std::wstring& face, int tenthPoints, int charset, bool bold, UINT dpi) {
  Reset();
  LOGFONTW logFont{};
  logFont.lfHeight = -MulDiv(tenthPoints, static_cast<int>(dpi), 720);
  logFont.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  logFont.lfCharSet = static_cast<BYTE>(charset);
  logFont.lfQuality = DEFAULT_QUALITY;
  face.copy(logFont.lfFaceName, LF_FACESIZE - 1);
  font_ = CreateFontIndirectW(&logFont);
}

void Font::Reset() {
  if (font_ != nullptr) {
    DeleteObject(font_);
    font_ = nullptr;
  }
}

std::wstring WindowText(HWND hwnd) {
  const int length = GetWindowTextLengthW(hwnd);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  const int copied = GetWindowTextW(hwnd, text.data(), length + 1);
  text.resize(static_cast<size_t>(copied > 0 ? copied : 0));
  return text;
}

namespace {

int WrappedTextHeight(HWND label, HFONT font, int width) {
  const std::wstring text = WindowText(label);
  HDC dc = GetDC(label);
  HGDIOBJ previous = SelectObject(dc, font);
  RECT rect{0, 0, width, 0};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect,
            DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, previous);
  ReleaseDC(label, dc);
  return rect.bottom - rect.top;
}

}  // namespace

void FitLabelFont(HWND label, const FontSpec& fontSpec, UINT dpi, Font& font) {
  RECT client{};
  GetClientRect(label, &client);
  const int smallest = fontSpec.points * 10 * 2 / 3;
  int tenthPoints = fontSpec.points * 10;
  for (;;) {
    font.Create(fontSpec.face, tenthPoints, fontSpec.charset, fontSpec.bold, dpi);
    if (tenthPoints - 5 < smallest ||
        WrappedTextHeight(label, font.Handle(), client.right) <= client.bottom) {
      break;
    }
    tenthPoints -= 5;
  }
  SetFont(label, font);
}

HWND CreateChild(HWND parent, const wchar_t* className, const wchar_t* text, DWORD style,
                 DWORD exStyle, int id) {
  return CreateWindowExW(exStyle, className, text, style | WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS,
                         0, 0, 0, 0, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                         GetModuleHandleW(nullptr), nullptr);
}

void SetFont(HWND control, const Font& font) {
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font.Handle()), TRUE);
}

void PutBelowSiblings(HWND control) {
  SetWindowPos(control, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void PlaceTwips(HWND control, int left, int top, int width, int height, UINT dpi) {
  SetWindowPos(control, nullptr, TwipsToPixels(left, dpi), TwipsToPixels(top, dpi),
               TwipsToPixels(width, dpi), TwipsToPixels(height, dpi),
               SWP_NOZORDER | SWP_NOACTIVATE);
}

Win32Window::~Win32Window() {
  if (hwnd_ != nullptr) {
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
  }
}

bool Win32Window::CreateTopLevel(const wchar_t* className, DWORD style, DWORD exStyle,
                                 HBRUSH background, RECT bounds) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass{};
  if (!GetClassInfoExW(instance, className, &windowClass)) {
    windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = Procedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = static_cast<HICON>(
        LoadImageW(instance, MAKEINTRESOURCEW(IDI_QUORVEL), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
    windowClass.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_QUORVEL),
                                                        IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                        GetSystemMetrics(SM_CYSMICON), 0));
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
    windowClass.hbrBackground = background;
    windowClass.lpszClassName = className;
    if (RegisterClassExW(&windowClass) == 0) {
      return false;
    }
  }
  return CreateWindowExW(exStyle, className, L"", style, bounds.left, bounds.top,
                         bounds.right - bounds.left, bounds.bottom - bounds.top, nullptr, nullptr,
                         instance, this) != nullptr;
}

LRESULT CALLBACK Win32Window::Procedure(HWND hwnd, UINT message, WPARAM wParam,
                                        LPARAM lParam) noexcept {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    auto* self = static_cast<Win32Window*>(create->lpCreateParams);
    self->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self == nullptr) {
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
  if (message == WM_DESTROY) {
    self->destroying_ = true;
  }
  LRESULT result = 0;
  try {
    result = self->HandleMessage(message, wParam, lParam);
  } catch (...) {
    result = DefWindowProcW(hwnd, message, wParam, lParam);
  }
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    self->hwnd_ = nullptr;
  }
  return result;
}

void MoveToSuggestedRect(HWND hwnd, LPARAM lParam) {
  const auto* suggested = reinterpret_cast<const RECT*>(lParam);
  SetWindowPos(hwnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
               suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
}

HWND CreateBusyPanel(HWND parent, int id) {
  static const wchar_t kClassName[] = L"QuorvelBusyPanel";
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass{};
  if (!GetClassInfoExW(instance, kClassName, &windowClass)) {
    windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = BusyPanelProcedure;
    windowClass.hInstance = instance;
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszClassName = kClassName;
    RegisterClassExW(&windowClass);
  }
  return CreateWindowExW(0, kClassName, L"", WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 0,
                         0, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance,
                         nullptr);
}

}  // namespace quorvel

namespace quorvel {

namespace {
constexpr int kProgressSteps = 16383;
}

void Win32ProgressBar::Attach(HWND control) {
  control_ = control;
  SendMessageW(control_, PBM_SETRANGE32, 0, kProgressSteps);
}

void Win32ProgressBar::SetMin(double value) {
  min_ = value;
  Refresh();
}

void Win32ProgressBar::SetMax(double value) {
  max_ = value;
  Refresh();
}

void Win32ProgressBar::SetValue(double value) {
  value_ = value;
  if (DrawnPixels() != drawn_) {
    Push();
  }
}

void Win32ProgressBar::SetVisible(bool visible) {
  ShowWindow(control_, visible ? SW_SHOWNA : SW_HIDE);
}

void Win32ProgressBar::Refresh() {
  drawn_ = -1;
  Push();
}

int Win32ProgressBar::DrawnPixels() const {
  RECT client{};
  GetClientRect(control_, &client);
  const double span = max_ - min_;
  if (span <= 0) {
    return 0;
  }
  const double fraction = std::clamp((value_ - min_) / span, 0.0, 1.0);
  return static_cast<int>(fraction * client.right);
}

void Win32ProgressBar::Push() {
  if (control_ == nullptr) {
    return;
  }
  const double span = max_ - min_;
  const double fraction = span <= 0 ? 0 : std::clamp((value_ - min_) / span, 0.0, 1.0);
  SendMessageW(control_, PBM_SETPOS, static_cast<WPARAM>(fraction * kProgressSteps), 0);
  drawn_ = DrawnPixels();
}

}  // namespace quorvel
