#include "windows/controls_win32.h"

#include <commctrl.h>

#include <algorithm>

#include "windows/base_window_win32.h"
#include "windows/win32_ui.h"

namespace quorvel {

namespace {

constexpr int kProgressSteps = 16383;

// The panel is hit by the mouse like any window and does nothing with it: a click on it must not
// pass through to the port list below. Its colours, and its labels', are its parent's choice: the
// parent answers WM_CTLCOLORSTATIC for the panel itself too.
LRESULT CALLBACK BusyPanelProcedure(HWND hwnd, UINT message, WPARAM wParam,
                                    LPARAM lParam) noexcept {
  switch (message) {
    case WM_CTLCOLORSTATIC:
      return SendMessageW(GetParent(hwnd), message, wParam, lParam);
    case WM_ERASEBKGND: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      auto brush = reinterpret_cast<HBRUSH>(
          SendMessageW(GetParent(hwnd), WM_CTLCOLORSTATIC, wParam, reinterpret_cast<LPARAM>(hwnd)));
      RECT client{};
      GetClientRect(hwnd, &client);
      FillRect(dc, &client, brush != nullptr ? brush : GetSysColorBrush(COLOR_WINDOW));
      return 1;
    }
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

}  // namespace

void ShowControl(HWND control, bool visible) { ShowWindow(control, visible ? SW_SHOWNA : SW_HIDE); }

void ComboBox::Clear() const { SendMessageW(control_, CB_RESETCONTENT, 0, 0); }

void ComboBox::Add(const std::wstring& entry) const {
  SendMessageW(control_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
}

void ComboBox::Fill(const std::vector<std::wstring>& entries) const {
  Clear();
  for (const std::wstring& entry : entries) {
    Add(entry);
  }
}

void ComboBox::Replace(int index, const std::wstring& entry) const {
  const bool selected = Selection() == index;
  SendMessageW(control_, CB_DELETESTRING, static_cast<WPARAM>(index), 0);
  SendMessageW(control_, CB_INSERTSTRING, static_cast<WPARAM>(index),
               reinterpret_cast<LPARAM>(entry.c_str()));
  if (selected) {
    Select(index);
  }
}

void ComboBox::Select(int index) const {
  SendMessageW(control_, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

int ComboBox::Selection() const {
  return static_cast<int>(SendMessageW(control_, CB_GETCURSEL, 0, 0));
}

int ComboBox::Count() const { return static_cast<int>(SendMessageW(control_, CB_GETCOUNT, 0, 0)); }

std::wstring ComboBox::ItemText(int index) const {
  const auto length = SendMessageW(control_, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length == CB_ERR) {
    return {};
  }
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  SendMessageW(control_, CB_GETLBTEXT, static_cast<WPARAM>(index),
               reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(length));
  return text;
}

std::vector<std::wstring> ComboBox::Items() const {
  std::vector<std::wstring> items;
  const int count = Count();
  for (int i = 0; i < count; ++i) {
    items.push_back(ItemText(i));
  }
  return items;
}

std::wstring ComboBox::Text() const { return WindowText(control_); }

void ComboBox::SetText(const std::wstring& text) const { SetWindowTextW(control_, text.c_str()); }

void ComboBox::SetItemHeight(int index, int height) const {
  SendMessageW(control_, CB_SETITEMHEIGHT, static_cast<WPARAM>(index), height);
}

void ComboBox::SetDroppedWidth(int width) const {
  SendMessageW(control_, CB_SETDROPPEDWIDTH, static_cast<WPARAM>(width), 0);
}

std::wstring Edit::Text() const { return WindowText(control_); }

void Edit::SetText(const std::wstring& text) const { SetWindowTextW(control_, text.c_str()); }

void ProgressBar::Attach(HWND control) {
  control_ = control;
  SendMessageW(control_, PBM_SETRANGE32, 0, kProgressSteps);
}

void ProgressBar::SetMin(double value) {
  min_ = value;
  Refresh();
}

void ProgressBar::SetMax(double value) {
  max_ = value;
  Refresh();
}

void ProgressBar::SetValue(double value) {
  value_ = value;
  if (DrawnPixels() != drawn_) {
    Push();
  }
}

void ProgressBar::SetVisible(bool visible) { ShowControl(control_, visible); }

double ProgressBar::Step() const {
  RECT client{};
  GetClientRect(control_, &client);
  return client.right <= 0 ? 0 : (max_ - min_) / static_cast<double>(client.right);
}

void ProgressBar::Refresh() {
  drawn_ = -1;
  Push();
}

int ProgressBar::DrawnPixels() const {
  RECT client{};
  GetClientRect(control_, &client);
  const double span = max_ - min_;
  if (span <= 0) {
    return 0;
  }
  const double fraction = std::clamp((value_ - min_) / span, 0.0, 1.0);
  return static_cast<int>(fraction * client.right);
}

void ProgressBar::Push() {
  if (control_ == nullptr) {
    return;
  }
  const double span = max_ - min_;
  const double fraction = span <= 0 ? 0 : std::clamp((value_ - min_) / span, 0.0, 1.0);
  SendMessageW(control_, PBM_SETPOS, static_cast<WPARAM>(fraction * kProgressSteps), 0);
  drawn_ = DrawnPixels();
}

bool RegisterBusyPanelClass() {
  return RegisterClassOnce(kBusyPanelClass, BusyPanelProcedure, nullptr, false);
}

}  // namespace quorvel
