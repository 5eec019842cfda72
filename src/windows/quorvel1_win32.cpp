#include "windows/quorvel1_win32.h"

#include <commctrl.h>

#include <algorithm>
#include <array>
#include <cwchar>
#include <utility>

#include "windows/accessible_name_win32.h"
#include "windows/control_ids.h"

namespace quorvel {

namespace {

using namespace control_id;
static_assert(kCmdExit == IDCANCEL);

constexpr int kClientWidth = 5535;
constexpr int kClientHeight = 3375;
// Room for the list of each editable combo box below the closed box.
constexpr int kListDrop = 2400;
constexpr DWORD kEditableCombo = CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP;
constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP;

// Frames at left, top.
constexpr int kAxis1[] = {120, 840};
constexpr int kAxis2[] = {2640, 840};
constexpr int kBaud[] = {120, 1680};
constexpr int kRtim[] = {120, 2520};

// clang-format off
constexpr std::array<ControlLayout, 14> kControls = {{
    {kLblMsg, 0, WC_STATICW, SS_LEFT | WS_BORDER, 0,
     120, 120, 5295, 615, FontRole::Normal},
    {kFrmAxis1, 0, WC_BUTTONW, BS_GROUPBOX, 0,
     kAxis1[0], kAxis1[1], 2325, 735, FontRole::Normal},
    {kComboCAxis, 0, WC_COMBOBOXW, kEditableCombo, 0,
     kAxis1[0] + 1560, kAxis1[1] + 240, 675, 360 + kListDrop, FontRole::Normal},
    {kFrmAxis2, 0, WC_BUTTONW, BS_GROUPBOX, 0,
     kAxis2[0], kAxis2[1], 2805, 735, FontRole::Normal},
    {kComboNAxis, 0, WC_COMBOBOXW, kEditableCombo, 0,
     kAxis2[0] + 360, kAxis2[1] + 240, 675, 360 + kListDrop, FontRole::Normal},
    {kSetAxis, 0, WC_BUTTONW, kButton, 0,
     kAxis2[0] + 1440, kAxis2[1] + 240, 1245, 375, FontRole::Normal},
    {kFrmBaud, 0, WC_BUTTONW, BS_GROUPBOX, 0,
     kBaud[0], kBaud[1], 3975, 735, FontRole::Normal},
    {kComboBaud, 0, WC_COMBOBOXW, kEditableCombo, 0,
     kBaud[0] + 240, kBaud[1] + 240, 2235, 360 + kListDrop, FontRole::Normal},
    {kSetBaud, 0, WC_BUTTONW, kButton, 0,
     kBaud[0] + 2640, kBaud[1] + 240, 1245, 375, FontRole::Normal},
    {kFrmRtim, 0, WC_BUTTONW, BS_GROUPBOX, 0,
     kRtim[0], kRtim[1], 3975, 735, FontRole::Normal},
    {kTextRtim, 0, WC_EDITW, ES_RIGHT | ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE,
     kRtim[0] + 240, kRtim[1] + 240, 1455, 300, FontRole::Normal},
    {kLabel1, 0, WC_STATICW, SS_LEFT, 0,
     kRtim[0] + 1800, kRtim[1] + 240, 615, 255, FontRole::Own, L"msec"},
    {kSetRtim, 0, WC_BUTTONW, kButton, 0,
     kRtim[0] + 2640, kRtim[1] + 240, 1245, 375, FontRole::Normal},
    {kCmdExit, 0, WC_BUTTONW, kButton, 0,
     4200, 2760, 1215, 375, FontRole::Normal},
}};
// clang-format on

// Each box is named after its frame; the response-delay box's name adds its unit.
constexpr std::pair<int, int> kBoxFrames[] = {
    {kComboCAxis, kFrmAxis1},
    {kComboNAxis, kFrmAxis2},
    {kComboBaud, kFrmBaud},
    {kTextRtim, kFrmRtim},
};

constexpr int kPushButtons[] = {kSetAxis, kSetBaud, kSetRtim, kCmdExit};

bool IsPushButton(HWND control) {
  wchar_t className[16] = {};
  GetClassNameW(control, className, 16);
  const LONG type = GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK;
  return _wcsicmp(className, WC_BUTTONW) == 0 &&
         (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON);
}

}  // namespace

Quorvel1Window::Quorvel1Window(MainModule& shared, const ZvntApi& api, KelWrapper& bus,
                               MessageBoxService& boxes, WindowHost& host,
                               std::function<void()> onDestroyed)
    : BaseWindow(kControls, std::move(onDestroyed)), logic_(shared, api, bus, boxes, *this, host) {}

bool Quorvel1Window::Create() {
  if (!CreateTopLevel(kQuorvel1Class,
                      reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1)),
                      kClientWidth, kClientHeight)) {
    return false;
  }
  logic_.OnLoad();
  return true;
}

void Quorvel1Window::Show() {
  if (!shownBefore_) {
    shownBefore_ = true;
    RECT rect{};
    GetWindowRect(Hwnd(), &rect);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    SetWindowPos(Hwnd(), nullptr, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                 (GetSystemMetrics(SM_CYSCREEN) - height) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  ShowWindow(Hwnd(), SW_SHOW);
  SetForegroundWindow(Hwnd());
  SetFocus(NAxis().Handle());
  // Painted now, not once the handler that showed it has returned.
  RedrawWindow(Hwnd(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void Quorvel1Window::ApplyFonts(const FontSpec& normal, const FontSpec& bold) {
  UseFonts(normal, bold);
}

void Quorvel1Window::SetCaptions(const Quorvel1Captions& captions) {
  SetWindowTextW(Hwnd(), captions.window.c_str());
  SetWindowTextW(Control(kFrmAxis1), captions.frmAxis1.c_str());
  SetWindowTextW(Control(kFrmAxis2), captions.frmAxis2.c_str());
  SetWindowTextW(Control(kFrmBaud), captions.frmBaud.c_str());
  SetWindowTextW(Control(kFrmRtim), captions.frmRtim.c_str());
  for (int button : {kSetAxis, kSetBaud, kSetRtim}) {
    SetWindowTextW(Control(button), captions.change.c_str());
  }
  SetWindowTextW(Control(kCmdExit), captions.cmdExit.c_str());
  SetWindowTextW(Control(kLblMsg), captions.lblMsg.c_str());
  for (const auto& [box, frame] : kBoxFrames) {
    SetAccessibleName(Control(box),
                      box == kTextRtim ? captions.rtimName : WindowText(Control(frame)));
  }
  SetAccessibleName(Control(kSetAxis), captions.setAxisName);
  SetAccessibleName(Control(kSetBaud), captions.setBaudName);
  SetAccessibleName(Control(kSetRtim), captions.setRtimName);
}

// Text typed over the chosen entry means no entry is chosen any more.
int Quorvel1Window::SelectedBaudIndex() const {
  const ComboBox baud = Baud();
  const int index = baud.Selection();
  if (index < 0 || baud.Text() != baud.ItemText(index)) {
    return -1;
  }
  return index;
}

void Quorvel1Window::SetBaudText(const std::wstring& text) {
  Baud().Select(-1);
  Baud().SetText(text);
}

void Quorvel1Window::OnCommand(int id, int code) {
  switch (id) {
    case kComboCAxis:
      if (code == CBN_SELCHANGE) {
        // The edit field still shows the old entry while the selection changes.
        const ComboBox cAxis = CAxis();
        const int index = cAxis.Selection();
        if (index >= 0) {
          cAxis.SetText(cAxis.ItemText(index));
          logic_.OnCurrentAxisSelected();
        }
      }
      break;
    case kSetAxis:
      logic_.OnSetAxis();
      break;
    case kSetBaud:
      logic_.OnSetBaud();
      break;
    case kSetRtim:
      logic_.OnSetRtim();
      break;
    case kCmdExit:
      logic_.OnExit();
      break;
    case IDOK:
      if (const int button = DefaultButton(); button != 0) {
        OnCommand(button, BN_CLICKED);
      }
      break;
    default:
      break;
  }
  const bool box = std::any_of(std::begin(kBoxFrames), std::end(kBoxFrames),
                               [id](const auto& boxFrame) { return boxFrame.first == id; });
  if (box && (code == CBN_SETFOCUS || code == EN_SETFOCUS)) {
    ShowDefaultButton();
  }
}

// The button Enter presses: the focused button, else the Change button of the box with the focus.
// None in the current-axis box, where picking an entry reads that axis already.
int Quorvel1Window::DefaultButton() const {
  HWND focus = GetFocus();
  if (focus == nullptr) {
    return 0;
  }
  auto within = [focus](HWND control) { return focus == control || IsChild(control, focus); };
  if (within(Rtim().Handle())) {
    return kSetRtim;
  }
  if (within(Baud().Handle())) {
    return kSetBaud;
  }
  if (within(NAxis().Handle())) {
    return kSetAxis;
  }
  if (GetParent(focus) == Hwnd() && IsPushButton(focus)) {
    return GetDlgCtrlID(focus);
  }
  return 0;
}

// The default button shows its heavier border, so the user sees what Enter will press.
void Quorvel1Window::ShowDefaultButton() {
  const int chosen = DefaultButton();
  for (int button : kPushButtons) {
    SendMessageW(Control(button), BM_SETSTYLE,
                 static_cast<WPARAM>(button == chosen ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), TRUE);
  }
}

LRESULT Quorvel1Window::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      OnCommand(LOWORD(wParam), HIWORD(wParam));
      return 0;
    case WM_CTLCOLORSTATIC:
      if (reinterpret_cast<HWND>(lParam) == Control(kLblMsg)) {
        return PaintControl(wParam, Colours().lblMsg);
      }
      return Default(message, wParam, lParam);
    case DM_GETDEFID: {
      const int button = DefaultButton();
      return button != 0 ? MAKELRESULT(button, DC_HASDEFID) : 0;
    }
    default:
      return Default(message, wParam, lParam);
  }
}

}  // namespace quorvel
