#include "windows/quorvel1_win32.h"

#include <commctrl.h>

#include "windows/control_ids.h"

namespace quorvel {

namespace {

constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kExStyle = WS_EX_CONTROLPARENT;
constexpr int kClientWidth = 5535;
constexpr int kClientHeight = 3375;
constexpr int kListDrop = 2400;
constexpr COLORREF kLblMsgColour = RGB(255, 255, 128);

using namespace control_id;
static_assert(kCmdExit == IDCANCEL);

std::wstring ListText(HWND combo, int index) {
  const auto length = SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length == CB_ERR) {
    return {};
  }
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(index),
               reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(length));
  return text;
}

void FillList(HWND combo, const std::vector<std::wstring>& entries) {
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  for (const std::wstring& entry : entries) {
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
  }
}

}  // namespace

Quorvel1Window::~Quorvel1Window() {
  if (lblMsgBrush_ != nullptr) {
    DeleteObject(lblMsgBrush_);
  }
}

bool Quorvel1Window::Create() {
  lblMsgBrush_ = CreateSolidBrush(kLblMsgColour);
  const SIZE size = WindowSizeForClient(kClientWidth, kClientHeight, kStyle, kExStyle, ScreenDpi());
  if (!CreateTopLevel(kQuorvel1Class, kStyle, kExStyle,
                      reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1)),
                      {0, 0, size.cx, size.cy})) {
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
  SetFocus(comboNAxis_);
}

void Quorvel1Window::CreateControls() {
  HWND self = Hwnd();
  lblMsg_ = CreateChild(self, WC_STATICW, L"", SS_LEFT | WS_BORDER, 0, kLblMsg);
  frmAxis1_ = CreateChild(self, WC_BUTTONW, L"", BS_GROUPBOX, 0, kFrmAxis1);
  comboCAxis_ =
      CreateChild(self, WC_COMBOBOXW, L"", CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP,
                  0, kComboCAxis);
  frmAxis2_ = CreateChild(self, WC_BUTTONW, L"", BS_GROUPBOX, 0, kFrmAxis2);
  comboNAxis_ =
      CreateChild(self, WC_COMBOBOXW, L"", CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP,
                  0, kComboNAxis);
  setAxis_ = CreateChild(self, WC_BUTTONW, L"", BS_PUSHBUTTON | WS_TABSTOP, 0, kSetAxis);
  frmBaud_ = CreateChild(self, WC_BUTTONW, L"", BS_GROUPBOX, 0, kFrmBaud);
  comboBaud_ = CreateChild(self, WC_COMBOBOXW, L"",
                           CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP, 0, kComboBaud);
  setBaud_ = CreateChild(self, WC_BUTTONW, L"", BS_PUSHBUTTON | WS_TABSTOP, 0, kSetBaud);
  frmRtim_ = CreateChild(self, WC_BUTTONW, L"", BS_GROUPBOX, 0, kFrmRtim);
  textRtim_ = CreateChild(self, WC_EDITW, L"", ES_RIGHT | ES_AUTOHSCROLL | WS_TABSTOP,
                          WS_EX_CLIENTEDGE, kTextRtim);
  label1_ = CreateChild(self, WC_STATICW, L"msec", SS_LEFT, 0, kLabel1);
  setRtim_ = CreateChild(self, WC_BUTTONW, L"", BS_PUSHBUTTON | WS_TABSTOP, 0, kSetRtim);
  cmdExit_ = CreateChild(self, WC_BUTTONW, L"", BS_PUSHBUTTON | WS_TABSTOP, 0, kCmdExit);
  // Frames lie below the controls they hold, or they would hide them.
  for (HWND frame : {frmAxis1_, frmAxis2_, frmBaud_, frmRtim_}) {
    PutBelowSiblings(frame);
  }
  Layout();
}

void Quorvel1Window::Layout() {
  const UINT dpi = DpiOf(Hwnd());
  PlaceTwips(lblMsg_, 120, 120, 5295, 615, dpi);
  PlaceTwips(frmAxis1_, 120, 840, 2325, 735, dpi);
  PlaceTwips(comboCAxis_, 120 + 1560, 840 + 240, 675, 360 + kListDrop, dpi);
  PlaceTwips(frmAxis2_, 2640, 840, 2805, 735, dpi);
  PlaceTwips(comboNAxis_, 2640 + 360, 840 + 240, 675, 360 + kListDrop, dpi);
  PlaceTwips(setAxis_, 2640 + 1440, 840 + 240, 1245, 375, dpi);
  PlaceTwips(frmBaud_, 120, 1680, 3975, 735, dpi);
  PlaceTwips(comboBaud_, 120 + 240, 1680 + 240, 2235, 360 + kListDrop, dpi);
  PlaceTwips(setBaud_, 120 + 2640, 1680 + 240, 1245, 375, dpi);
  PlaceTwips(frmRtim_, 120, 2520, 3975, 735, dpi);
  PlaceTwips(textRtim_, 120 + 240, 2520 + 240, 1455, 300, dpi);
  PlaceTwips(label1_, 120 + 1800, 2520 + 240, 615, 255, dpi);
  PlaceTwips(setRtim_, 120 + 2640, 2520 + 240, 1245, 375, dpi);
  PlaceTwips(cmdExit_, 4200, 2760, 1215, 375, dpi);
}

void Quorvel1Window::CreateFonts() {
  const UINT dpi = DpiOf(Hwnd());
  normal_.Create(normalSpec_, dpi);
  label1Font_.Create(L"MS Sans Serif", 98, kCharsetDefault, false, dpi);
  for (HWND control : {frmAxis1_, frmAxis2_, frmBaud_, frmRtim_, comboCAxis_, comboNAxis_,
                       comboBaud_, textRtim_, setAxis_, setBaud_, setRtim_, cmdExit_, lblMsg_}) {
    SetFont(control, normal_);
  }
  SetFont(label1_, label1Font_);
}

void Quorvel1Window::ApplyFonts(const FontSpec& normal, const FontSpec& bold) {
  normalSpec_ = normal;
  boldSpec_ = bold;
  CreateFonts();
}

void Quorvel1Window::SetCaptions(const Quorvel1Captions& captions) {
  SetWindowTextW(Hwnd(), captions.window.c_str());
  SetWindowTextW(frmAxis1_, captions.frmAxis1.c_str());
  SetWindowTextW(frmAxis2_, captions.frmAxis2.c_str());
  SetWindowTextW(frmBaud_, captions.frmBaud.c_str());
  SetWindowTextW(frmRtim_, captions.frmRtim.c_str());
  for (HWND button : {setAxis_, setBaud_, setRtim_}) {
    SetWindowTextW(button, captions.change.c_str());
  }
  SetWindowTextW(cmdExit_, captions.cmdExit.c_str());
  SetWindowTextW(lblMsg_, captions.lblMsg.c_str());
}

void Quorvel1Window::ClearCAxisList() { SendMessageW(comboCAxis_, CB_RESETCONTENT, 0, 0); }

void Quorvel1Window::AddCAxisEntry(const std::wstring& text) {
  SendMessageW(comboCAxis_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void Quorvel1Window::SelectCAxisEntry(int index) {
  SendMessageW(comboCAxis_, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void Quorvel1Window::SetCAxisText(const std::wstring& text) {
  SetWindowTextW(comboCAxis_, text.c_str());
}

void Quorvel1Window::SetNAxisEntries(const std::vector<std::wstring>& entries) {
  FillList(comboNAxis_, entries);
}

void Quorvel1Window::SetNAxisText(const std::wstring& text) {
  SetWindowTextW(comboNAxis_, text.c_str());
}

void Quorvel1Window::SetBaudEntries(const std::vector<std::wstring>& entries) {
  FillList(comboBaud_, entries);
}

void Quorvel1Window::SelectBaudEntry(int index) {
  SendMessageW(comboBaud_, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

// Text typed over the chosen entry means no entry is chosen any more.
int Quorvel1Window::SelectedBaudIndex() const {
  const auto index = static_cast<int>(SendMessageW(comboBaud_, CB_GETCURSEL, 0, 0));
  if (index < 0 || WindowText(comboBaud_) != ListText(comboBaud_, index)) {
    return -1;
  }
  return index;
}

std::wstring Quorvel1Window::BaudEntryText(int index) const { return ListText(comboBaud_, index); }

void Quorvel1Window::SetBaudText(const std::wstring& text) {
  SendMessageW(comboBaud_, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  SetWindowTextW(comboBaud_, text.c_str());
}

void Quorvel1Window::SetRtimText(const std::wstring& text) {
  SetWindowTextW(textRtim_, text.c_str());
}

void Quorvel1Window::OnCommand(int id, int code) {
  switch (id) {
    case kComboCAxis:
      if (code == CBN_SELCHANGE) {
        // The edit field still shows the old entry while the selection changes.
        const auto index = static_cast<int>(SendMessageW(comboCAxis_, CB_GETCURSEL, 0, 0));
        if (index >= 0) {
          SetWindowTextW(comboCAxis_, ListText(comboCAxis_, index).c_str());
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
      OnEnter();
      break;
    default:
      break;
  }
}

// Enter changes the setting whose box has the focus.
void Quorvel1Window::OnEnter() {
  HWND focus = GetFocus();
  auto within = [focus](HWND control) { return focus == control || IsChild(control, focus); };
  if (within(textRtim_)) {
    logic_.OnSetRtim();
  } else if (within(comboBaud_)) {
    logic_.OnSetBaud();
  } else if (within(comboNAxis_)) {
    logic_.OnSetAxis();
  } else if (focus != nullptr && GetParent(focus) == Hwnd() &&
             (GetWindowLongW(focus, GWL_STYLE) & BS_TYPEMASK) == BS_PUSHBUTTON) {
    SendMessageW(focus, BM_CLICK, 0, 0);
  }
}

LRESULT Quorvel1Window::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      CreateControls();
      return 0;
    case WM_COMMAND:
      OnCommand(LOWORD(wParam), HIWORD(wParam));
      return 0;
    case WM_CTLCOLORSTATIC:
      if (reinterpret_cast<HWND>(lParam) == lblMsg_) {
        HDC dc = reinterpret_cast<HDC>(wParam);
        SetBkColor(dc, kLblMsgColour);
        return reinterpret_cast<LRESULT>(lblMsgBrush_);
      }
      return Default(message, wParam, lParam);
    case WM_DPICHANGED: {
      CreateFonts();
      Layout();
      MoveToSuggestedRect(Hwnd(), lParam);
      return 0;
    }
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
