/*
 * Converts twip layouts to pixels and wraps the GDI objects and child controls built from them. A
 * DPI value from DpiOf feeds the size, placement and font helpers, so one layout serves different
 * scalings. Font, DeviceContext and SolidBrush release what they own in their destructors, and
 * DeviceContext first puts back the font it replaced. Functions that may be absent from the
 * running Windows come through LateBound() and are tested for null before use.
 */
#include "windows/win32_ui.h"

#include "platform/late_bound_win32.h"

namespace quorvel {

UINT ScreenDpi() { return DpiOf(nullptr); }

UINT DpiOf(HWND hwnd) {
  // Without this function, without a window, or on a zero result, the screen's own DPI is used,
  // and 96 if even that is not positive.
  const auto getDpiForWindow = LateBound().GetDpiForWindow;
  if (getDpiForWindow != nullptr && hwnd != nullptr) {
    const UINT dpi = getDpiForWindow(hwnd);
    if (dpi != 0) {
      return dpi;
    }
  }
  const DeviceContext screen(nullptr);
  const int dpi = GetDeviceCaps(screen.Handle(), LOGPIXELSY);
  return dpi > 0 ? static_cast<UINT>(dpi) : 96U;
}

// There are 1440 twips to the inch, so 1440 twips give 96 pixels at 96 DPI and 144 at 144 DPI.
// MulDiv rounds to the nearest pixel.
int TwipsToPixels(int twips, UINT dpi) { return MulDiv(twips, static_cast<int>(dpi), 1440); }

SIZE WindowSizeForClient(int clientTwipsWidth, int clientTwipsHeight, DWORD style, DWORD exStyle,
                         UINT dpi, UINT layoutDpi) {
  RECT rect{0, 0, TwipsToPixels(clientTwipsWidth, layoutDpi),
            TwipsToPixels(clientTwipsHeight, layoutDpi)};
  const auto adjustForDpi = LateBound().AdjustWindowRectExForDpi;
  if (adjustForDpi == nullptr || !adjustForDpi(&rect, style, FALSE, exStyle, dpi)) {
    AdjustWindowRectEx(&rect, style, FALSE, exStyle);
  }
  // The adjustment moves left and top below zero, so the size is the difference of the edges, not
  // right and bottom alone.
  return {rect.right - rect.left, rect.bottom - rect.top};
}

void Font::Create(const std::wstring& face, int hundredthPoints, int charset, bool bold, UINT dpi) {
  // FitLabelFont calls Create repeatedly on one object; the earlier font is deleted here so that
  // handles do not pile up.
  Reset();
  LOGFONTW logFont{};
  // A negative height asks for character height without internal leading. 975 hundredths at 96 DPI
  // give -13.
  logFont.lfHeight = -MulDiv(hundredthPoints, static_cast<int>(dpi), 7200);
  logFont.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  logFont.lfCharSet = static_cast<BYTE>(charset);
  logFont.lfQuality = DEFAULT_QUALITY;
  // Copies at most 31 characters; the zeroed structure supplies the terminator.
  face.copy(logFont.lfFaceName, LF_FACESIZE - 1);
  font_ = CreateFontIndirectW(&logFont);
}

void Font::Reset() {
  if (font_ != nullptr) {
    DeleteObject(font_);
    font_ = nullptr;
  }
}

DeviceContext::DeviceContext(HWND window, HFONT font)
    : window_(window), taken_(true), dc_(GetDC(window)) {
  if (font != nullptr) {
    Select(font);
  }
}

DeviceContext::DeviceContext(HDC lent, HFONT font) : dc_(lent) { Select(font); }

DeviceContext::~DeviceContext() {
  Restore();
  // Only a context obtained with GetDC is released; a lent one stays with its lender.
  if (taken_) {
    ReleaseDC(window_, dc_);
  }
}

void DeviceContext::Select(HFONT font) {
  Restore();
  previous_ = SelectObject(dc_, font);
  selected_ = true;
}

void DeviceContext::Restore() {
  if (selected_) {
    SelectObject(dc_, previous_);
    selected_ = false;
  }
}

SolidBrush::SolidBrush(COLORREF colour) : brush_(CreateSolidBrush(colour)) {}

SolidBrush::~SolidBrush() {
  if (brush_ != nullptr) {
    DeleteObject(brush_);
  }
}

std::wstring WindowText(HWND hwnd) {
  const int length = GetWindowTextLengthW(hwnd);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  const int copied = GetWindowTextW(hwnd, text.data(), length + 1);
  // The reported length may exceed the real one, so the text is cut to what was copied, or to
  // nothing on failure.
  text.resize(static_cast<size_t>(copied > 0 ? copied : 0));
  return text;
}

namespace {

int WrappedTextHeight(HWND label, HFONT font, int width) {
  const std::wstring text = WindowText(label);
  const DeviceContext dc(label, font);
  RECT rect{0, 0, width, 0};
  DrawTextW(dc.Handle(), text.c_str(), static_cast<int>(text.size()), &rect,
            DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  return rect.bottom - rect.top;
}

}  // namespace

void FitLabelFont(HWND label, const FontSpec& fontSpec, UINT dpi, Font& font) {
  RECT client{};
  GetClientRect(label, &client);
  constexpr int kHalfPoint = 50;
  const int smallest = fontSpec.points * 100 * 2 / 3;
  int hundredthPoints = fontSpec.points * 100;
  for (;;) {
    font.Create(fontSpec.face, hundredthPoints, fontSpec.charset, fontSpec.bold, dpi);
    // The size limit is tested first, so the smallest size is accepted without measuring. For 10
    // points, smallest is 666 and the sizes run 1000, 950 and so on down to 700, because 650 would
    // be below the limit.
    if (hundredthPoints - kHalfPoint < smallest ||
        WrappedTextHeight(label, font.Handle(), client.right) <= client.bottom) {
      break;
    }
    hundredthPoints -= kHalfPoint;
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

}  // namespace quorvel
