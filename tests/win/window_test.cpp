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
};

TEST_F(WindowTest, Label3IsWhiteWhateverTheWindowColour) {
  const SystemColour grey(COLOR_WINDOW, RGB(192, 192, 192));
  ComSetWindow window(shared_, api_, bus_, boxes_, host_, {});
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
  ComSetWindow comSet(shared_, api_, bus_, boxes_, host_, {});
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
  ComSetWindow comSet(shared_, api_, bus_, boxes_, host_, {});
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

}  // namespace
}  // namespace quorvel
