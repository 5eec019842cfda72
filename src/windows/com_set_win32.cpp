#include "windows/com_set_win32.h"

#include <commctrl.h>

#include <algorithm>
#include <array>

#include "windows/accessible_name_win32.h"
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
// Posted at creation, so handled once the window is first painted: the devices' names.
constexpr UINT kReadPortNames = WM_APP + 1;

// clang-format off
constexpr std::array<ControlLayout, 10> kControls = {{
    {kFraSelect, 0, WC_BUTTONW, BS_GROUPBOX, 0,
     kFraSelectLeft, kFraSelectTop, 3495, 1875, FontRole::Bold},
    {kLabel3, 0, WC_STATICW, SS_CENTER, 0,
     kFraSelectLeft + 120, kFraSelectTop + 360, 3225, 795, FontRole::Fitted},
    {kCmbPort, 0, WC_COMBOBOXW,
     CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL | WS_TABSTOP, 0,
     kFraSelectLeft + 1080, kFraSelectTop + 1200, 735, 360 + kPortListDrop, FontRole::Own},
    {kCmdOK, 0, WC_BUTTONW, BS_DEFPUSHBUTTON | WS_TABSTOP, 0,
     360, 2160, 1005, 375, FontRole::Normal},
    {kCmdCAN, 0, WC_BUTTONW, BS_PUSHBUTTON | WS_TABSTOP, 0,
     2160, 2160, 975, 375, FontRole::Normal},
    // Three lines under the buttons, nearly as wide as the window: the font is made smaller, as
    // far as two thirds of the window's, where a reason still would not fit.
    {kLblReason, 0, WC_STATICW, SS_CENTER | SS_NOPREFIX, 0,
     60, 2580, 3585, 600, FontRole::Fitted},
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

int TextWidth(HDC dc, const std::wstring& text) {
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  return size.cx;
}

}  // namespace

ComSetWindow::ComSetWindow(MainModule& shared, const ZvntApi& api, KelWrapper& bus,
                           MessageBoxService& boxes, SerialPortList& ports, WindowHost& host,
                           std::function<void()> onDestroyed)
    : BaseWindow(kControls, std::move(onDestroyed)),
      logic_(shared, api, bus, boxes, ports, *this, host) {}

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
  PostMessageW(Hwnd(), kReadPortNames, 0, 0);
  return true;
}

void ComSetWindow::CreateFonts() {
  BaseWindow::CreateFonts();
  deviceNamesDpi_ = 0;
  SizePortList();
}

void ComSetWindow::Layout() {
  BaseWindow::Layout();
  progress_.Refresh();
}

// Run when the fonts or the entries change: the entries' height follows the list's font, and the
// open list is made wide enough for the longest device name.
void ComSetWindow::SizePortList() {
  const ComboBox port = Port();
  HWND list = port.Handle();
  if (list == nullptr) {
    return;
  }
  TEXTMETRICW metrics{};
  int widest = 0;
  {
    DeviceContext dc(list);
    dc.Select(reinterpret_cast<HFONT>(SendMessageW(list, WM_GETFONT, 0, 0)));
    GetTextMetricsW(dc.Handle(), &metrics);
    // The names begin at the same place whatever ports are present: after the widest number.
    portNumberWidth_ = TextWidth(dc.Handle(), std::to_wstring(kHighestComPort));
    for (const PortEntry& entry : portEntries_) {
      portNumberWidth_ = std::max(portNumberWidth_, TextWidth(dc.Handle(), entry.text));
    }
    const bool named = std::any_of(portEntries_.begin(), portEntries_.end(),
                                   [](const PortEntry& entry) { return !entry.device.empty(); });
    // The names' font is made, and its face loaded, only once there are names to show: the
    // list opens with numbers alone until the device names have been read after the first paint.
    // The list's own font has Latin glyphs only. Its TrueType counterpart looks the same, and the
    // system links it to its Japanese and Chinese fonts, so a device named in those scripts shows
    // in any language of the window.
    if (named) {
      if (deviceNamesDpi_ != Dpi()) {
        deviceNames_.Create(L"Microsoft Sans Serif", 975, kCharsetDefault, false, Dpi());
        deviceNamesDpi_ = Dpi();
      }
      dc.Select(deviceNames_.Handle());
      for (const PortEntry& entry : portEntries_) {
        if (!entry.device.empty()) {
          widest = std::max(widest, TextWidth(dc.Handle(), entry.device));
        }
      }
    }
  }

  const int height = metrics.tmHeight + MulDiv(2, static_cast<int>(Dpi()), 96);
  port.SetItemHeight(-1, height);
  port.SetItemHeight(0, height);
  const int margin = MulDiv(4, static_cast<int>(Dpi()), 96);
  const int wanted = widest == 0 ? 0
                                 : margin + portNumberWidth_ + 3 * margin + widest + margin +
                                       GetSystemMetrics(SM_CXVSCROLL);
  RECT box{};
  GetWindowRect(list, &box);
  port.SetDroppedWidth(static_cast<int>(std::max<LONG>(wanted, box.right - box.left)));
}

void ComSetWindow::DrawPortEntry(const DRAWITEMSTRUCT& item) const {
  const bool selected = (item.itemState & ODS_SELECTED) != 0;
  const bool inField = (item.itemState & ODS_COMBOBOXEDIT) != 0;
  FillRect(item.hDC, &item.rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  if (item.itemID < portEntries_.size()) {
    const PortEntry& entry = portEntries_[item.itemID];
    const int textColour = (item.itemState & ODS_DISABLED) != 0 ? COLOR_GRAYTEXT
                           : selected                           ? COLOR_HIGHLIGHTTEXT
                                                                : COLOR_WINDOWTEXT;
    SetTextColor(item.hDC, GetSysColor(textColour));
    SetBkMode(item.hDC, TRANSPARENT);
    const DeviceContext font(
        item.hDC, reinterpret_cast<HFONT>(SendMessageW(item.hwndItem, WM_GETFONT, 0, 0)));
    const int margin = MulDiv(4, static_cast<int>(Dpi()), 96);
    constexpr UINT kFormat = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
    RECT text = item.rcItem;
    text.left += margin;
    DrawTextW(item.hDC, entry.text.c_str(), static_cast<int>(entry.text.size()), &text, kFormat);
    // The closed box shows the entry itself; the names are for choosing.
    if (!inField && !entry.device.empty()) {
      text.left += portNumberWidth_ + 3 * margin;
      const DeviceContext nameFont(item.hDC, deviceNames_.Handle());
      DrawTextW(item.hDC, entry.device.c_str(), static_cast<int>(entry.device.size()), &text,
                kFormat | DT_END_ELLIPSIS);
    }
  }
  if ((item.itemState & ODS_FOCUS) != 0 && (item.itemState & ODS_NOFOCUSRECT) == 0) {
    DrawFocusRect(item.hDC, &item.rcItem);
  }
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
  SetAccessibleName(Port().Handle(), captions.fraSelect);
  RefitLabels();
}

void ComSetWindow::SetPortEntries(const std::vector<PortEntry>& entries) {
  portEntries_ = entries;
  std::vector<std::wstring> texts;
  for (const PortEntry& entry : entries) {
    texts.push_back(PortEntryText(entry));
  }
  Port().Fill(texts);
  SizePortList();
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

// The line appears once the failure box is closed and the focus is back on the port list, where
// a screen reader would say nothing of it: it becomes the list's description, said with the list,
// and is announced as it appears.
void ComSetWindow::SetSearchReason(const std::wstring& text) {
  SetWindowTextW(Control(kLblReason), text.c_str());
  RefitLabels();
  ShowControl(Control(kLblReason), !text.empty());
  SetAccessibleDescription(Port().Handle(), text);
  if (!text.empty()) {
    AnnounceTextChange(Control(kLblReason));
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
      } else if (HIWORD(wParam) == CBN_DROPDOWN && LOWORD(wParam) == kCmbPort) {
        logic_.OnPortListNeeded();
      }
      return 0;
    case kReadPortNames:
      logic_.OnPortListNeeded();
      return 0;
    case DM_GETDEFID:
      return MAKELRESULT(kCmdOK, DC_HASDEFID);
    // Asked while the list is created, before it has its font; SizePortList sets the height
    // that counts.
    case WM_MEASUREITEM: {
      auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      if (item->CtlID != static_cast<UINT>(kCmbPort)) {
        return Default(message, wParam, lParam);
      }
      item->itemHeight = static_cast<UINT>(MulDiv(16, static_cast<int>(Dpi()), 96));
      return TRUE;
    }
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (item->CtlID != static_cast<UINT>(kCmbPort)) {
        return Default(message, wParam, lParam);
      }
      DrawPortEntry(*item);
      return TRUE;
    }
    case WM_SIZE:
      // The creation may send a size message before the controls exist.
      if (Control(kFrame1) != nullptr) {
        logic_.OnResize();
      }
      return 0;
    case WM_CTLCOLORSTATIC: {
      // The busy panel asks for itself and for its labels.
      const auto control = reinterpret_cast<HWND>(lParam);
      if (control == Control(kLabel3)) {
        return PaintControl(wParam, Colours().label3);
      }
      if (control == Control(kFrame1) || GetParent(control) == Control(kFrame1)) {
        return PaintControl(wParam, Colours().busyPanel);
      }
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
