#include "windows/com_set_win32.h"

#include <commctrl.h>

#include "windows/control_ids.h"

namespace quorvel {

namespace {

constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kExStyle = WS_EX_CONTROLPARENT;
constexpr int kClientWidth = 3705;
constexpr int kClientHeight = 3195;
// Room for the nine port entries below the closed box.
constexpr int kPortListDrop = 2600;

using namespace control_id;
static_assert(kCmdOK == IDOK && kCmdCAN == IDCANCEL);

}  // namespace

bool ComSetWindow::Create() {
  const SIZE size = WindowSizeForClient(kClientWidth, kClientHeight, kStyle, kExStyle, ScreenDpi());
  if (!CreateTopLevel(kComSetClass, kStyle, kExStyle,
                      reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1)),
                      {0, 0, size.cx, size.cy})) {
    return false;
  }
  logic_.OnLoad();
  logic_.OnResize();
  return true;
}

void ComSetWindow::CreateControls() {
  HWND self = Hwnd();
  fraSelect_ = CreateChild(self, WC_BUTTONW, L"", BS_GROUPBOX, 0, kFraSelect);
  label3_ = CreateChild(self, WC_STATICW, L"", SS_CENTER, 0, kLabel3);
  cmbPort_ =
      CreateChild(self, WC_COMBOBOXW, L"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0, kCmbPort);
  cmdOK_ = CreateChild(self, WC_BUTTONW, L"", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, kCmdOK);
  cmdCAN_ = CreateChild(self, WC_BUTTONW, L"", BS_PUSHBUTTON | WS_TABSTOP, 0, kCmdCAN);

  frame1_ = CreateBusyPanel(self, kFrame1);
  lblMsg_[0] = CreateChild(frame1_, WC_STATICW, L"", SS_CENTER, 0, kLblMsg0);
  lblMsg_[1] = CreateChild(frame1_, WC_STATICW, L"", SS_CENTER, 0, kLblMsg1);
  progress_.Attach(CreateChild(frame1_, PROGRESS_CLASSW, L"", 0, 0, kProgressBar1));
  // The busy panel lies above everything; the frame lies below the controls it holds.
  SetWindowPos(frame1_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  PutBelowSiblings(fraSelect_);
  Layout();
}

void ComSetWindow::Layout() {
  const UINT dpi = DpiOf(Hwnd());
  PlaceTwips(fraSelect_, 120, 120, 3495, 1875, dpi);
  PlaceTwips(label3_, 120 + 120, 120 + 360, 3225, 795, dpi);
  PlaceTwips(cmbPort_, 120 + 1080, 120 + 1200, 735, 360 + kPortListDrop, dpi);
  PlaceTwips(cmdOK_, 360, 2160, 1005, 375, dpi);
  PlaceTwips(cmdCAN_, 2160, 2160, 975, 375, dpi);
  PlaceTwips(frame1_, 120, 0, 3495, 3168, dpi);
  PlaceTwips(lblMsg_[0], 360, 360, 2835, 375, dpi);
  PlaceTwips(lblMsg_[1], 360, 840, 2835, 615, dpi);
  PlaceTwips(progress_.Handle(), 120, 1560, 3255, 255, dpi);
  progress_.Refresh();
}

void ComSetWindow::CreateFonts() {
  const UINT dpi = DpiOf(Hwnd());
  normal_.Create(normalSpec_, dpi);
  bold_.Create(boldSpec_, dpi);
  // The port list keeps its own font in every language.
  portFont_.Create(L"MS Sans Serif", 98, kCharsetDefault, false, dpi);
  SetFont(fraSelect_, bold_);
  for (HWND control : {cmdCAN_, cmdOK_, lblMsg_[0], lblMsg_[1]}) {
    SetFont(control, normal_);
  }
  FitLabelFont(label3_, normalSpec_, dpi, label3Font_);
  SetFont(cmbPort_, portFont_);
}

void ComSetWindow::ApplyFonts(const FontSpec& normal, const FontSpec& bold) {
  normalSpec_ = normal;
  boldSpec_ = bold;
  CreateFonts();
}

void ComSetWindow::SetCaptions(const ComSetCaptions& captions) {
  SetWindowTextW(Hwnd(), captions.window.c_str());
  SetWindowTextW(fraSelect_, captions.fraSelect.c_str());
  SetWindowTextW(cmdOK_, captions.cmdOK.c_str());
  SetWindowTextW(cmdCAN_, captions.cmdCAN.c_str());
  SetWindowTextW(lblMsg_[0], captions.lblMsg0.c_str());
  SetWindowTextW(lblMsg_[1], captions.lblMsg1.c_str());
  SetWindowTextW(label3_, captions.label3.c_str());
  FitLabelFont(label3_, normalSpec_, DpiOf(Hwnd()), label3Font_);
}

void ComSetWindow::SetPortEntries(const std::vector<std::wstring>& entries) {
  SendMessageW(cmbPort_, CB_RESETCONTENT, 0, 0);
  for (const std::wstring& entry : entries) {
    SendMessageW(cmbPort_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
  }
}

void ComSetWindow::SelectPortEntry(int index) {
  SendMessageW(cmbPort_, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

int ComSetWindow::SelectedPortIndex() const {
  return static_cast<int>(SendMessageW(cmbPort_, CB_GETCURSEL, 0, 0));
}

void ComSetWindow::SetBusyVisible(bool visible) {
  ShowWindow(lblMsg_[0], visible ? SW_SHOWNA : SW_HIDE);
  ShowWindow(lblMsg_[1], visible ? SW_SHOWNA : SW_HIDE);
  ShowWindow(frame1_, visible ? SW_SHOWNA : SW_HIDE);
  if (visible) {
    UpdateWindow(frame1_);
  }
}

void ComSetWindow::SetButtonsVisible(bool visible) {
  ShowWindow(cmdOK_, visible ? SW_SHOWNA : SW_HIDE);
  ShowWindow(cmdCAN_, visible ? SW_SHOWNA : SW_HIDE);
  if (visible && GetFocus() == nullptr && IsWindowVisible(Hwnd())) {
    SetFocus(cmbPort_);
  }
}

bool ComSetWindow::IsNormalState() const { return !IsIconic(Hwnd()) && !IsZoomed(Hwnd()); }

std::pair<int, int> ComSetWindow::ScreenSize() const {
  return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

std::pair<int, int> ComSetWindow::WindowSize() const {
  RECT rect{};
  GetWindowRect(Hwnd(), &rect);
  return {rect.right - rect.left, rect.bottom - rect.top};
}

void ComSetWindow::MoveTo(int left, int top) {
  RECT rect{};
  GetWindowRect(Hwnd(), &rect);
  if (rect.left == left && rect.top == top) {
    return;
  }
  SetWindowPos(Hwnd(), nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT ComSetWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      CreateControls();
      return 0;
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == kCmdOK) {
        logic_.OnOK();
      } else if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == kCmdCAN) {
        logic_.OnCAN();
      }
      return 0;
    case DM_GETDEFID:
      return MAKELRESULT(kCmdOK, DC_HASDEFID);
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE) {
        logic_.OnActivate();
      }
      return Default(message, wParam, lParam);
    case WM_SIZE:
      if (frame1_ != nullptr) {
        logic_.OnResize();
      }
      return 0;
    case WM_DPICHANGED: {
      CreateFonts();
      Layout();
      MoveToSuggestedRect(Hwnd(), lParam);
      return 0;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(dc, GetSysColor(COLOR_WINDOW));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    }
    case WM_CLOSE:
      logic_.OnCloseRequest();
      return 0;
    case WM_DESTROY:
      logic_.OnUnload();
      if (onDestroyed_) {
        onDestroyed_();
      }
      return 0;
    default:
      return Default(message, wParam, lParam);
  }
}

}  // namespace quorvel
