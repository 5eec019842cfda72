// The two windows built in this process, without the program around them: what the Win32 shell
// does that the end-to-end tests cannot read from outside, such as colours, fonts and the
// layout after a change of DPI.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include "windows/com_set_win32.h"
#include "windows/control_ids.h"
#include "windows/quorvel1_win32.h"

namespace quorvel {
namespace {

using namespace control_id;

class NoHost final : public WindowHost {
 public:
  Quorvel1* LoadQuorvel1() override { return nullptr; }
  bool Quorvel1Loaded() const override { return false; }
  void ShowQuorvel1() override {}
  void HideComSet() override {}
  void UnloadComSet() override {}
  void UnloadQuorvel1() override {}
};

class NoBoxes final : public MessageBoxService {
 public:
  void Show(const MessageBoxSpec&) override {}
};

class SomePorts final : public SerialPortList {
 public:
  std::vector<SerialPort> Present() override { return present; }
  std::vector<SerialPort> present;
};

class NoPump final : public EventPump {
 public:
  void DispatchPending() override {}
  void WaitForInput(uint32_t) override {}
  uint64_t NowMs() override { return 0; }
};

// Sets one system colour for the time of a test: the whole desktop sees it, so it is put back.
class SystemColour {
 public:
  SystemColour(int index, COLORREF colour) : index_(index), previous_(GetSysColor(index)) {
    SetSysColors(1, &index_, &colour);
  }
  ~SystemColour() { SetSysColors(1, &index_, &previous_); }
  SystemColour(const SystemColour&) = delete;
  SystemColour& operator=(const SystemColour&) = delete;

 private:
  int index_;
  COLORREF previous_;
};

COLORREF BrushColour(LRESULT brush) {
  LOGBRUSH logBrush{};
  GetObjectW(reinterpret_cast<HBRUSH>(brush), sizeof(logBrush), &logBrush);
  return logBrush.lbColor;
}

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

// The columns of a 24-bit picture that hold any dark pixel.
std::vector<bool> InkedColumns(HDC dc, HBITMAP bitmap, int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  std::vector<DWORD> pixels(static_cast<size_t>(width * height));
  GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS);
  std::vector<bool> inked(static_cast<size_t>(width), false);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const DWORD pixel = pixels[static_cast<size_t>(y * width + x)];
      if ((pixel & 0xFF) + ((pixel >> 8) & 0xFF) + ((pixel >> 16) & 0xFF) < 3 * 128) {
        inked[static_cast<size_t>(x)] = true;
      }
    }
  }
  return inked;
}

// How far right an entry of the port list draws, in the open list or in the closed box.
int RightmostInk(HWND comSet, int index, bool inField) {
  constexpr int kWidth = 400;
  constexpr int kHeight = 24;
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
  const std::vector<bool> inked = InkedColumns(dc, bitmap, kWidth, kHeight);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  for (int x = kWidth - 1; x >= 0; --x) {
    if (inked[static_cast<size_t>(x)]) {
      return x;
    }
  }
  return -1;
}

// A USB adapter's port gets COM12: it follows the nine, and in the open list it and COM3 show the
// names of their devices, while the closed box shows only the number.
TEST_F(WindowTest, ThePortListNamesPresentDevicesBesideTheirNumbers) {
  ports_.present = {{3, L"USB Serial Port"}, {12, L"Bench Adapter With A Long Name"}};
  ComSetWindow comSet(shared_, api_, bus_, boxes_, ports_, host_, {});
  ASSERT_TRUE(comSet.Create());
  HWND list = GetDlgItem(comSet.Hwnd(), kCmbPort);
  ASSERT_EQ(SendMessageW(list, CB_GETCOUNT, 0, 0), 10);
  wchar_t text[8] = {};
  SendMessageW(list, CB_GETLBTEXT, 9, reinterpret_cast<LPARAM>(text));
  EXPECT_STREQ(text, L"12");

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

}  // namespace
}  // namespace quorvel
