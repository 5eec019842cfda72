#include "windows/com_set_win32.h"

#include <commctrl.h>

#include <array>

#include "windows/control_ids.h"

namespace quorvel {

namespace {

using namespace control_id;
static_assert(kCmdOK == IDOK && kCmdCAN == IDCANCEL);

constexpr int kClientWidth = 3705;
constexpr int kClientHeight = 3195;
constexpr int kFraSelectLeft = 120;
constexpr int kFraSelectTop = 120;
// Room for the nine port entries below the closed box.
constexpr int kPortListDrop = 2600;

// clang-format off
constexpr std::array<ControlLayout, 9> kControls = {{
    {kFraSelect, 0, WC_BUTTONW, BS_GROUPBOX, 0,
     kFraSelectLeft, kFraSelectTop, 3495, 1875, FontRole::Bold},
    {kLabel3, 0, WC_STATICW, SS_CENTER, 0,
     kFraSelectLeft + 120, kFraSelectTop + 360, 3225, 795, FontRole::Fitted},
    {kCmbPort, 0, WC_COMBOBOXW, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0,
     kFraSelectLeft + 1080, kFraSelectTop + 1200, 735, 360 + kPortListDrop, FontRole::Own},
    {kCmdOK, 0, WC_BUTTONW, BS_DEFPUSHBUTTON | WS_TABSTOP, 0,
     360, 2160, 1005, 375, FontRole::Normal},
    {kCmdCAN, 0, WC_BUTTONW, BS_PUSHBUTTON | WS_TABSTOP, 0,
     2160, 2160, 975, 375, FontRole::Normal},
    {kFrame1, 0, kBusyPanelClass, WS_CLIPCHILDREN, 0,
     120, 0, 3495, 3168, FontRole::None},
    {kLblMsg0, kFrame1, WC_STATICW, SS_CENTER, 0,
     360, 360, 2835, 375, FontRole::Normal},
    {kLblMsg1, kFrame1, WC_STATICW, SS_CENTER, 0,
     360, 840, 2835, 615, FontRole::Normal},
    {kProgressBar1, kFrame1, PROGRESS_CLASSW, 0, 0,
     120, 1560, 3255, 255, FontRole::None},
}};
// clang-format on

}  // namespace

ComSetWindow::ComSetWindow(MainModule& shared, const ZvntApi& api, KelWrapper& bus,
                           MessageBoxService& boxes, WindowHost& host,
                           std::function<void()> onDestroyed)
    : BaseWindow(kControls, std::move(onDestroyed)), logic_(shared, api, bus, boxes, *this, host) {}

bool ComSetWindow::Create() {
  if (!RegisterBusyPanelClass() ||
      !CreateTopLevel(kComSetClass,
                      reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1)),
                      kClientWidth, kClientHeight)) {
    return false;
  }
  progress_.Attach(Control(kProgressBar1));
  // The busy panel lies above everything.
  SetWindowPos(Control(kFrame1), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  logic_.OnLoad();
  logic_.OnResize();
  return true;
}

void ComSetWindow::Layout() {
  BaseWindow::Layout();
  progress_.Refresh();
}

void ComSetWindow::ApplyFonts(const FontSpec& normal, const FontSpec& bold) {
  UseFonts(normal, bold);
}

void ComSetWindow::SetCaptions(const ComSetCaptions& captions) {
  SetWindowTextW(Hwnd(), captions.window.c_str());
  SetWindowTextW(Control(kFraSelect), captions.fraSelect.c_str());
  SetWindowTextW(Control(kCmdOK), captions.cmdOK.c_str());
  SetWindowTextW(Control(kCmdCAN), captions.cmdCAN.c_str());
  SetWindowTextW(Control(kLblMsg0), captions.lblMsg0.c_str());
  SetWindowTextW(Control(kLblMsg1), captions.lblMsg1.c_str());
  SetWindowTextW(Control(kLabel3), captions.label3.c_str());
  RefitLabels();
}

void ComSetWindow::SetPortEntries(const std::vector<std::wstring>& entries) {
  Port().Fill(entries);
}

void ComSetWindow::SelectPortEntry(int index) { Port().Select(index); }

int ComSetWindow::SelectedPortIndex() const { return Port().Selection(); }

void ComSetWindow::SetBusyVisible(bool visible) {
  ShowControl(Control(kLblMsg0), visible);
  ShowControl(Control(kLblMsg1), visible);
  ShowControl(Control(kFrame1), visible);
  // Nor may the keyboard reach the port list while the panel hides it.
  EnableWindow(Port().Handle(), !visible);
  if (visible) {
    UpdateWindow(Control(kFrame1));
  }
}

void ComSetWindow::SetButtonsVisible(bool visible) {
  ShowControl(Control(kCmdOK), visible);
  ShowControl(Control(kCmdCAN), visible);
  // The reset after a failure box: the focus was left on the frame while nothing could take it.
  HWND focus = GetFocus();
  if (visible && (focus == nullptr || focus == Hwnd()) && IsWindowVisible(Hwnd())) {
    SetFocus(Port().Handle());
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
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == kCmdOK) {
        logic_.OnOK();
      } else if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == kCmdCAN) {
        logic_.OnCAN();
      }
      return 0;
    case DM_GETDEFID:
      return MAKELRESULT(kCmdOK, DC_HASDEFID);
    case WM_SIZE:
      // The creation may send a size message before the controls exist.
      if (Control(kFrame1) != nullptr) {
        logic_.OnResize();
      }
      return 0;
    case WM_CTLCOLORSTATIC:
      if (reinterpret_cast<HWND>(lParam) == Control(kLabel3)) {
        HDC dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, RGB(255, 255, 255));
        return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
      }
      [[fallthrough]];
    case WM_CTLCOLORBTN: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(dc, GetSysColor(COLOR_WINDOW));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    }
    case WM_CLOSE:
      logic_.OnCloseRequest();
      return 0;
    default:
      return Default(message, wParam, lParam);
  }
}

}  // namespace quorvel
