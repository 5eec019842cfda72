// The floor for start-up figures: a program with no logic that opens the set-up window's window
// with the same controls, fonts, icon and manifest as quorvel.exe, and nothing else: no settings
// file, no string table, no bus library.
#include <windows.h>
#include <commctrl.h>

#include <initializer_list>

namespace {

int Px(int twips, int dpi) { return MulDiv(twips, dpi, 1440); }

HFONT MakeFont(const wchar_t* face, int hundredthPoints, bool bold, int dpi) {
  LOGFONTW logFont{};
  // There are 7200 hundredths of a point to the inch. At 96 DPI, 975 gives 13 pixels, and the
  // minus sign makes that the character height, not the cell height.
  logFont.lfHeight = -MulDiv(hundredthPoints, dpi, 7200);
  logFont.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  logFont.lfCharSet = DEFAULT_CHARSET;
  // Cuts a long name to fit and always ends it with a null.
  lstrcpynW(logFont.lfFaceName, face, LF_FACESIZE);
  return CreateFontIndirectW(&logFont);
}

// Position and size are in twips relative to the parent, so controls inside the panel are placed
// from the panel's corner, not the window's.
HWND Child(HWND parent, const wchar_t* className, const wchar_t* text, DWORD style, int id,
           int left, int top, int width, int height, int dpi, HFONT font) {
  HWND control = CreateWindowExW(
      0, className, text, style | WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, Px(left, dpi),
      Px(top, dpi), Px(width, dpi), Px(height, dpi), parent,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
  // A null font leaves the control with its own default, as for the progress bar, which shows no
  // text.
  if (font != nullptr) {
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
  return control;
}

LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                      ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
  // Registers the progress bar's class, without which creating that control further down would
  // fail.
  InitCommonControlsEx(&controls);
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);

  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = Procedure;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
  windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
  windowClass.lpszClassName = L"QuorvelComSetFloor";
  RegisterClassExW(&windowClass);
  // Starts as a copy to keep the instance, cursor and structure size. The default procedure
  // replaces the window's own, so destroying the panel does not post a quit message.
  WNDCLASSEXW panelClass = windowClass;
  panelClass.lpfnWndProc = DefWindowProcW;
  panelClass.hIcon = nullptr;
  panelClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  panelClass.lpszClassName = L"QuorvelComSetFloorPanel";
  RegisterClassExW(&panelClass);

  constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
  // This is the client area, 247 by 213 pixels at 96 DPI. The next call enlarges it by the caption
  // and borders, so the controls get the full layout space.
  RECT rect{0, 0, Px(3705, dpi), Px(3195, dpi)};
  AdjustWindowRectEx(&rect, kStyle, FALSE, WS_EX_CONTROLPARENT);
  HWND window = CreateWindowExW(WS_EX_CONTROLPARENT, L"QuorvelComSetFloor", L"Set up Communication",
                                kStyle, CW_USEDEFAULT, CW_USEDEFAULT, rect.right - rect.left,
                                rect.bottom - rect.top, nullptr, nullptr, instance, nullptr);
  HFONT normal = MakeFont(L"", 1000, false, dpi);
  HFONT bold = MakeFont(L"", 1000, true, dpi);
  HFONT own = MakeFont(L"MS Sans Serif", 975, false, dpi);
  Child(window, WC_BUTTONW, L"Port", BS_GROUPBOX, 100, 120, 120, 3495, 1875, dpi, bold);
  Child(window, WC_STATICW, L"Select the Port number that connect with the Zarvi-NET.", SS_CENTER,
        101, 240, 480, 3225, 795, dpi, normal);
  // For a drop-down box the height covers the open list as well; the closed box takes its height
  // from the font.
  HWND port = Child(window, WC_COMBOBOXW, L"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 102,
                    1200, 1320, 735, 2960, dpi, own);
  for (const wchar_t* entry : {L"1", L"2", L"3", L"4", L"5", L"6", L"7", L"8", L"9"}) {
    SendMessageW(port, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
  }
  SendMessageW(port, CB_SETCURSEL, 0, 0);
  Child(window, WC_BUTTONW, L"Set", BS_DEFPUSHBUTTON | WS_TABSTOP, IDOK, 360, 2160, 1005, 375, dpi,
        normal);
  Child(window, WC_BUTTONW, L"Stop", BS_PUSHBUTTON | WS_TABSTOP, IDCANCEL, 2160, 2160, 975, 375,
        dpi, normal);
  // Created without WS_VISIBLE, so the panel and its controls stay hidden although Child marks
  // each one visible. The cost of creating them is still part of the figure.
  HWND panel =
      CreateWindowExW(0, L"QuorvelComSetFloorPanel", L"", WS_CHILD | WS_CLIPCHILDREN, Px(120, dpi),
                      0, Px(3495, dpi), Px(3168, dpi), window, nullptr, instance, nullptr);
  Child(panel, WC_STATICW, L"Wait for a while.", SS_CENTER, 104, 360, 360, 2835, 375, dpi, normal);
  Child(panel, WC_STATICW, L"Searching for Axis number.", SS_CENTER, 105, 360, 840, 2835, 615, dpi,
        normal);
  Child(panel, PROGRESS_CLASSW, L"", 0, 106, 120, 1560, 3255, 255, dpi, nullptr);

  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    // Handles keyboard moves such as Tab between the controls. A message it has processed must not
    // be dispatched again, so only the others go on.
    if (!IsDialogMessageW(window, &message)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  // The controls use these fonts without owning them, so they are deleted only after the message
  // loop has ended.
  DeleteObject(normal);
  DeleteObject(bold);
  DeleteObject(own);
  return 0;
}
