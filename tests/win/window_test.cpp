// The two windows built in this process, without the program around them: what the Win32 shell
// does that the end-to-end tests cannot read from outside, such as colours, fonts and the
// layout after a change of DPI.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <windows.h>
#include <commctrl.h>

#include "app/app_win32.h"
#include "in_process_windows.h"
#include "test_support.h"
#include "windows/com_set_win32.h"
#include "windows/control_ids.h"
#include "windows/quorvel1_win32.h"

namespace quorvel {
namespace {

using namespace control_id;

// What the window has posted to itself is handled, as the program's message loop does right
// after the window's first paint (the port list's device names, for one).
void HandlePosted() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

using test::BrushColour;
using test::NoBoxes;
using test::NoHost;
using test::NoPump;
using test::SomePorts;
using test::SystemColour;

LONG FontHeight(HWND control) {
  LOGFONTW logFont{};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)), sizeof(logFont),
             &logFont);
  return logFont.lfHeight;
}

// Where a control sits in its parent's client area.
RECT PlaceInParent(HWND control) {
  RECT rect{};
  GetWindowRect(control, &rect);
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
  return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

// At 1440 DPI one twip is one pixel, so every control sits at its layout table's numbers.
void MoveToDpi1440(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(1440, 1440), reinterpret_cast<LPARAM>(&rect));
}

class WindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                        ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
  }

  WindowTest() {
    shared_.LangId = kLangEnglish;
    SetUpFonts(shared_);
  }

  MainModule shared_;
  ZvntApi api_;  // the windows only load here: nothing reaches the library
  NoPump pump_;
  KelWrapper bus_{api_, pump_};
  NoBoxes boxes_;
  NoHost host_;
  SomePorts ports_;
};

TEST_F(WindowTest, Label3IsWhiteWhateverTheWindowColour) {
  const SystemColour grey(COLOR_WINDOW, RGB(192, 192, 192));
  ComSetWindow window(shared_, api_, bus_, boxes_, ports_, host_, {});
  ASSERT_TRUE(window.Create());
  HDC dc = CreateCompatibleDC(nullptr);
  const auto paint = [&](int id) {
    return SendMessageW(window.Hwnd(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                        reinterpret_cast<LPARAM>(GetDlgItem(window.Hwnd(), id)));
  };

  EXPECT_EQ(BrushColour(paint(kLabel3)), RGB(255, 255, 255));
  EXPECT_EQ(GetBkColor(dc), RGB(255, 255, 255));
  // The window and its frame keep the system's window colour.
  EXPECT_EQ(BrushColour(paint(kFraSelect)), RGB(192, 192, 192));
  EXPECT_EQ(GetBkColor(dc), RGB(192, 192, 192));
  DeleteDC(dc);
}

TEST_F(WindowTest, TheFontsOfTheirOwnAreNineAndThreeQuarterPoints) {
  ComSetWindow comSet(shared_, api_, bus_, boxes_, ports_, host_, {});
  Quorvel1Window axisWindow(shared_, api_, bus_, boxes_, host_, {});
  ASSERT_TRUE(comSet.Create());
  ASSERT_TRUE(axisWindow.Create());
  MoveToDpi1440(comSet.Hwnd());
  MoveToDpi1440(axisWindow.Hwnd());

  // 9.75 pt at 1440 DPI: 195 pixels (9.8 pt would give 196).
  EXPECT_EQ(FontHeight(GetDlgItem(comSet.Hwnd(), kCmbPort)), -195);
  EXPECT_EQ(FontHeight(GetDlgItem(axisWindow.Hwnd(), kLabel1)), -195);
  // FontNormal of English is 10 pt.
  EXPECT_EQ(FontHeight(GetDlgItem(comSet.Hwnd(), kCmdOK)), -200);
  EXPECT_EQ(FontHeight(GetDlgItem(axisWindow.Hwnd(), kSetBaud)), -200);
}

TEST_F(WindowTest, AfterADpiChangeTheControlsSitAtTheirTwips) {
  ComSetWindow comSet(shared_, api_, bus_, boxes_, ports_, host_, {});
  Quorvel1Window axisWindow(shared_, api_, bus_, boxes_, host_, {});
  ASSERT_TRUE(comSet.Create());
  ASSERT_TRUE(axisWindow.Create());
  MoveToDpi1440(comSet.Hwnd());
  MoveToDpi1440(axisWindow.Hwnd());

  struct Case {
    HWND window;
    int id;
    RECT place;  // left, top, width, height
  };
  HWND frame1 = GetDlgItem(comSet.Hwnd(), kFrame1);
  for (const Case& c : {
           Case{comSet.Hwnd(), kFraSelect, {120, 120, 3495, 1875}},
           Case{comSet.Hwnd(), kCmdOK, {360, 2160, 1005, 375}},
           Case{comSet.Hwnd(), kCmdCAN, {2160, 2160, 975, 375}},
           Case{comSet.Hwnd(), kFrame1, {120, 0, 3495, 3168}},
           Case{frame1, kLblMsg1, {360, 840, 2835, 615}},
           Case{frame1, kProgressBar1, {120, 1560, 3255, 255}},
           Case{axisWindow.Hwnd(), kLblMsg, {120, 120, 5295, 615}},
           Case{axisWindow.Hwnd(), kSetAxis, {2640 + 1440, 840 + 240, 1245, 375}},
           Case{axisWindow.Hwnd(), kTextRtim, {120 + 240, 2520 + 240, 1455, 300}},
           Case{axisWindow.Hwnd(), kCmdExit, {4200, 2760, 1215, 375}},
       }) {
    const RECT place = PlaceInParent(GetDlgItem(c.window, c.id));
    EXPECT_EQ(place.left, c.place.left) << c.id;
    EXPECT_EQ(place.top, c.place.top) << c.id;
    EXPECT_EQ(place.right, c.place.right) << c.id;
    EXPECT_EQ(place.bottom, c.place.bottom) << c.id;
  }
}

constexpr int kEntryWidth = 400;
constexpr int kEntryHeight = 24;

// An entry of the port list as the window draws it, in the open list or in the closed box: for
// each pixel, row by row, whether it is dark.
std::vector<bool> EntryInk(HWND comSet, int index, bool inField) {
  constexpr int kWidth = kEntryWidth;
  constexpr int kHeight = kEntryHeight;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, kWidth, kHeight);
  HGDIOBJ previous = SelectObject(dc, bitmap);
  DRAWITEMSTRUCT item{};
  item.CtlType = ODT_COMBOBOX;
  item.CtlID = kCmbPort;
  item.itemID = static_cast<UINT>(index);
  item.itemAction = ODA_DRAWENTIRE;
  item.itemState = inField ? ODS_COMBOBOXEDIT : 0;
  item.hwndItem = GetDlgItem(comSet, kCmbPort);
  item.hDC = dc;
  item.rcItem = {0, 0, kWidth, kHeight};
  SendMessageW(comSet, WM_DRAWITEM, kCmbPort, reinterpret_cast<LPARAM>(&item));
  SelectObject(dc, previous);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), kWidth, -kHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  std::vector<DWORD> pixels(static_cast<size_t>(kWidth * kHeight));
  GetDIBits(dc, bitmap, 0, static_cast<UINT>(kHeight), pixels.data(), &info, DIB_RGB_COLORS);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  std::vector<bool> ink(pixels.size());
  for (size_t i = 0; i < pixels.size(); ++i) {
    const DWORD pixel = pixels[i];
    ink[i] = (pixel & 0xFF) + ((pixel >> 8) & 0xFF) + ((pixel >> 16) & 0xFF) < 3 * 128;
  }
  return ink;
}

// How far right an entry of the port list draws; -1 for nothing.
int RightmostInk(HWND comSet, int index, bool inField) {
  const std::vector<bool> ink = EntryInk(comSet, index, inField);
  int rightmost = -1;
  for (size_t i = 0; i < ink.size(); ++i) {
    if (ink[i]) {
      rightmost = std::max(rightmost, static_cast<int>(i % kEntryWidth));
    }
  }
  return rightmost;
}

// The dark pixels of an entry right of column `from`: its device's name.
std::vector<bool> InkRightOf(HWND comSet, int index, int from) {
  std::vector<bool> ink = EntryInk(comSet, index, false);
  for (size_t i = 0; i < ink.size(); ++i) {
    if (static_cast<int>(i % kEntryWidth) <= from) {
      ink[i] = false;
    }
  }
  return ink;
}

std::wstring ItemText(HWND list, int index) {
  const LRESULT length = SendMessageW(list, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length < 0) {
    return L"<none>";
  }
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  SendMessageW(list, CB_GETLBTEXT, static_cast<WPARAM>(index),
               reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(length));
  return text;
}

// A USB adapter's port gets COM12: it follows the nine, and in the open list it and COM3 show the
// names of their devices, while the closed box shows only the number.
TEST_F(WindowTest, ThePortListNamesPresentDevicesBesideTheirNumbers) {
  ports_.present = {{3, L"USB Serial Port"}, {12, L"Bench Adapter With A Long Name"}};
  ComSetWindow comSet(shared_, api_, bus_, boxes_, ports_, host_, {});
  ASSERT_TRUE(comSet.Create());
  HandlePosted();
  HWND list = GetDlgItem(comSet.Hwnd(), kCmbPort);
  ASSERT_EQ(SendMessageW(list, CB_GETCOUNT, 0, 0), 10);
  EXPECT_EQ(ItemText(list, 9), L"12\tBench Adapter With A Long Name");
  EXPECT_EQ(ItemText(list, 3), L"4");

  const int numberOnly = RightmostInk(comSet.Hwnd(), 0, false);
  ASSERT_GT(numberOnly, 0);
  EXPECT_GT(RightmostInk(comSet.Hwnd(), 2, false), numberOnly + 40);
  EXPECT_GT(RightmostInk(comSet.Hwnd(), 9, false), numberOnly + 80);
  EXPECT_LE(RightmostInk(comSet.Hwnd(), 9, true), numberOnly + 20);
  EXPECT_LE(RightmostInk(comSet.Hwnd(), 3, false), numberOnly + 20);  // COM4: not present

  // The open list is wide enough for the long name.
  RECT box{};
  GetWindowRect(list, &box);
  EXPECT_GT(SendMessageW(list, CB_GETDROPPEDWIDTH, 0, 0), 2 * (box.right - box.left));

  // At twice the DPI the entries grow with the list's font. (A list entry cannot be taller than
  // 255 pixels, so 1440 DPI would not do here.)
  const LRESULT before = SendMessageW(list, CB_GETITEMHEIGHT, 0, 0);
  RECT rect{};
  GetWindowRect(comSet.Hwnd(), &rect);
  SendMessageW(comSet.Hwnd(), WM_DPICHANGED, MAKEWPARAM(192, 192), reinterpret_cast<LPARAM>(&rect));
  EXPECT_GE(SendMessageW(list, CB_GETITEMHEIGHT, 0, 0), 2 * before - 2);
  EXPECT_GE(SendMessageW(list, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0), 2 * before - 2);
}

// Whatever the window's language, a name in Japanese or Chinese is drawn with its own glyphs: two
// different names of as many characters must not draw alike, as rows of the same empty box would.
TEST_F(WindowTest, DeviceNamesInJapaneseAndChineseAreDrawnWithTheirGlyphs) {
  ports_.present = {{3, L"シリアル"}, {5, L"串行端口"}};
  ComSetWindow comSet(shared_, api_, bus_, boxes_, ports_, host_, {});
  ASSERT_TRUE(comSet.Create());
  HandlePosted();
  const int numberOnly = RightmostInk(comSet.Hwnd(), 3, false);
  ASSERT_GT(numberOnly, 0);
  const std::vector<bool> japanese = InkRightOf(comSet.Hwnd(), 2, numberOnly + 4);
  const std::vector<bool> chinese = InkRightOf(comSet.Hwnd(), 4, numberOnly + 4);
  ASSERT_NE(std::count(japanese.begin(), japanese.end(), true), 0);
  ASSERT_NE(std::count(chinese.begin(), chinese.end(), true), 0);
  EXPECT_TRUE(japanese != chinese) << "both names draw alike: boxes, not glyphs";
}

// COM100 to COM255 fit the closed box, beside its button.
TEST_F(WindowTest, TheClosedBoxShowsThreeDigitPorts) {
  ports_.present = {{255, L""}};
  ComSetWindow comSet(shared_, api_, bus_, boxes_, ports_, host_, {});
  ASSERT_TRUE(comSet.Create());
  HWND list = GetDlgItem(comSet.Hwnd(), kCmbPort);
  ASSERT_EQ(ItemText(list, 9), L"255");
  COMBOBOXINFO info{};
  info.cbSize = sizeof(info);
  ASSERT_TRUE(GetComboBoxInfo(list, &info));
  const int ink = RightmostInk(comSet.Hwnd(), 9, true);
  EXPECT_GT(ink, RightmostInk(comSet.Hwnd(), 0, true));
  EXPECT_LT(ink, info.rcItem.right - info.rcItem.left);
}

// A window that asks to be repainted again each time it is painted, for up to 30 s, as on a slow
// machine while another program keeps invalidating it: the queue is never empty.
LRESULT CALLBACK RepaintsWithoutEnd(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  static ULONGLONG until = 0;
  if (message == WM_CREATE) {
    until = GetTickCount64() + 30000;
  }
  if (message == WM_PAINT) {
    PAINTSTRUCT paint;
    BeginPaint(hwnd, &paint);
    EndPaint(hwnd, &paint);
    if (GetTickCount64() < until) {
      Sleep(1);
      InvalidateRect(hwnd, nullptr, FALSE);
    }
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// The search answers the window between its polls; a window that never stops asking must not keep
// the search from polling, or from its time bound.
TEST(EventPumpTest, ReturnsWhileAWindowAsksToBeRepaintedWithoutEnd) {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = RepaintsWithoutEnd;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"QuorvelTestRepaintsWithoutEnd";
  RegisterClassW(&windowClass);
  HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"", WS_OVERLAPPEDWINDOW, 0, 0, 200,
                                100, nullptr, nullptr, windowClass.hInstance, nullptr);
  ASSERT_NE(window, nullptr);
  ShowWindow(window, SW_SHOWNOACTIVATE);
  InvalidateRect(window, nullptr, FALSE);

  Win32EventPump pump;
  for (int round = 0; round < 3; ++round) {
    const uint64_t start = pump.NowMs();
    pump.DispatchPending();
    EXPECT_LT(pump.NowMs() - start, uint64_t{test::ScaledTimeout(2000)}) << "round " << round;
    EXPECT_TRUE(GetUpdateRect(window, nullptr, FALSE)) << "the window still asks, round " << round;
  }
  DestroyWindow(window);
  UnregisterClassW(windowClass.lpszClassName, windowClass.hInstance);
}

}  // namespace
}  // namespace quorvel
