// Both windows built in this process, as a user who cannot read small or pale text, uses a screen
// reader or no mouse meets them: high contrast, the names a screen reader says, the keyboard's way
// through them, and every text whole at any scale in every language.
//
// Wine cannot switch high contrast (SPI_SETHIGHCONTRAST fails, SPI_GETHIGHCONTRAST always says
// off), and has no "make text bigger": the tests hand the windows the reading settings through
// ReadSettingsFrom and announce the change as the system does, with WM_SETTINGCHANGE; the system
// colours themselves are set for real. The names are read through oleacc as a screen reader reads
// them.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <oleacc.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "accessible_reader.h"
#include "bus/search_failure.h"
#include "in_process_windows.h"
#include "platform/win32_text.h"
#include "startup/main_module.h"
#include "test_support.h"
#include "windows/com_set.h"
#include "windows/com_set_win32.h"
#include "windows/control_ids.h"
#include "windows/quorvel1_win32.h"

namespace quorvel {
namespace {

using test::AccessibleDescription;
using test::AccessibleName;

using namespace control_id;
using test::BrushColour;
using test::SystemColour;

constexpr int16_t kLanguages[] = {kLangEnglish, kLangJapanese, kLangChinese};

const char* LanguageName(int16_t langId) {
  return langId == kLangJapanese ? "ja" : langId == kLangChinese ? "zh" : "en";
}

std::wstring TextOf(HWND control) {
  wchar_t buffer[512] = {};
  GetWindowTextW(control, buffer, 512);
  return buffer;
}

std::wstring ClassOf(HWND control) {
  wchar_t buffer[64] = {};
  GetClassNameW(control, buffer, 64);
  return buffer;
}

// Both windows in one language, with the reading settings a test sets.
// The program's own notices in the shared state's language, as the built program holds them.
void LoadProgramNotices(MainModule& shared) {
  const std::wstring exe = test::BuildBinDirectory() + L"\\quorvel.exe";
  HMODULE program =
      LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(program, nullptr);
  LoadExtraTexts(shared.Extra, UiTextBase(shared.LangId), [program](int id) {
    const wchar_t* text = nullptr;
    const int length =
        LoadStringW(program, static_cast<UINT>(id), reinterpret_cast<LPWSTR>(&text), 0);
    return length > 0 ? std::wstring(text, static_cast<size_t>(length)) : std::wstring();
  });
  FreeLibrary(program);
}

class Windows {
 public:
  explicit Windows(int16_t langId, ReadingSettings settings = {})
      : shared_(test::SharedIn(langId)), settings_(settings) {
    LoadProgramNotices(shared_);
    ports_.present = {{255, L"USB Serial Port"}};
    comSet_ = std::make_unique<ComSetWindow>(shared_, api_, bus_, boxes_, ports_, host_,
                                             std::function<void()>{});
    axis_ = std::make_unique<Quorvel1Window>(shared_, api_, bus_, boxes_, host_,
                                             std::function<void()>{});
    for (BaseWindow* window : Both()) {
      window->ReadSettingsFrom([this] { return settings_; });
    }
    created_ = comSet_->Create() && axis_->Create();
    // The widest entries the axis window shows after a search.
    for (const wchar_t* axis : {L"0", L"A", L"F"}) {
      axis_->AddCAxisEntry(axis);
    }
    axis_->SelectCAxisEntry(2);
    axis_->SetRtimText(L" 255");
  }

  bool Created() const { return created_; }
  HWND ComSet() const { return comSet_->Hwnd(); }
  // The line under the port list after a failed search on the longest port name, at the bound;
  // an error named by the system in its longest words a port's open gives.
  void ShowSearchFailure(SearchFailure failure) {
    SearchReason reason = SearchReason::OnAxis(failure, 15);
    if (failure == SearchFailure::PortError) {
      reason = SearchReason(failure, ERROR_GEN_FAILURE, SystemErrorText(ERROR_GEN_FAILURE));
    }
    comSet_->SetSearchReason(SearchFailureText(shared_, reason, L"COM256", 30000));
  }
  // As a new search begins.
  void ClearSearchFailure() { comSet_->SetSearchReason(L""); }
  HWND Axis() const { return axis_->Hwnd(); }
  std::vector<BaseWindow*> Both() const { return {comSet_.get(), axis_.get()}; }

  // As the system announces a change of high contrast or of the text size.
  void Switch(ReadingSettings settings) {
    settings_ = settings;
    for (BaseWindow* window : Both()) {
      SendMessageW(window->Hwnd(), WM_SETTINGCHANGE, SPI_SETHIGHCONTRAST, 0);
    }
  }

  void MoveToDpi(UINT dpi) const {
    for (BaseWindow* window : Both()) {
      RECT rect{};
      GetWindowRect(window->Hwnd(), &rect);
      SendMessageW(window->Hwnd(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                   reinterpret_cast<LPARAM>(&rect));
    }
  }

 private:
  MainModule shared_;
  ReadingSettings settings_;
  ZvntApi api_;  // the windows only load here: nothing reaches the library
  test::NoPump pump_;
  KelWrapper bus_{api_, pump_};
  test::NoBoxes boxes_;
  test::NoHost host_;
  test::SomePorts ports_;
  std::unique_ptr<ComSetWindow> comSet_;
  std::unique_ptr<Quorvel1Window> axis_;
  bool created_ = false;
};

class ReadableTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                        ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  }
  static void TearDownTestSuite() { CoUninitialize(); }
};

// --- High contrast ---------------------------------------------------------------------------

struct Painted {
  COLORREF brush;
  COLORREF background;
  COLORREF text;
};

// What a control is told to paint with when it asks its parent, as it does before it paints.
Painted AskColours(HWND control) {
  HDC dc = CreateCompatibleDC(nullptr);
  const LRESULT brush =
      SendMessageW(GetParent(control), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                   reinterpret_cast<LPARAM>(control));
  const Painted painted{BrushColour(brush), GetBkColor(dc), GetTextColor(dc)};
  DeleteDC(dc);
  return painted;
}

// A pixel of the busy panel's own background, as it erases it.
COLORREF PanelBackground(HWND panel) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 8, 8);
  HGDIOBJ previous = SelectObject(dc, bitmap);
  SendMessageW(panel, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  const COLORREF pixel = GetPixel(dc, 4, 4);
  SelectObject(dc, previous);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return pixel;
}

// The controls of colours of their own, and the colours they keep without high contrast.
struct ColouredControl {
  const char* name;
  bool inAxisWindow;
  int id;
  Painted own;
};

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kSchemeWindow = RGB(0, 0, 0);
constexpr COLORREF kSchemeText = RGB(255, 255, 0);

TEST_F(ReadableTest, InHighContrastTheColouredControlsPaintWithTheSystemsColours) {
  // A scheme like High Contrast #1: yellow on black.
  const SystemColour window(COLOR_WINDOW, kSchemeWindow);
  const SystemColour text(COLOR_WINDOWTEXT, kSchemeText);
  Windows windows(kLangEnglish);
  ASSERT_TRUE(windows.Created());
  HWND panel = GetDlgItem(windows.ComSet(), kFrame1);
  const ColouredControl controls[] = {
      {"Label3", false, kLabel3, {kWhite, kWhite, kSchemeText}},
      {"LblMsg(0)", false, kLblMsg0, {kWhite, kWhite, RGB(0, 0, 255)}},
      {"LblMsg(1)", false, kLblMsg1, {kWhite, kWhite, RGB(0, 0, 255)}},
      {"LblMsg", true, kLblMsg, {RGB(255, 255, 128), RGB(255, 255, 128), RGB(0, 0, 0)}},
  };
  const auto control = [&](const ColouredControl& c) {
    return c.inAxisWindow    ? GetDlgItem(windows.Axis(), c.id)
           : c.id == kLabel3 ? GetDlgItem(windows.ComSet(), c.id)
                             : GetDlgItem(panel, c.id);
  };
  const auto expectOwn = [&](const char* when) {
    for (const ColouredControl& c : controls) {
      const Painted painted = AskColours(control(c));
      EXPECT_EQ(painted.brush, c.own.brush) << c.name << " " << when;
      EXPECT_EQ(painted.background, c.own.background) << c.name << " " << when;
      EXPECT_EQ(painted.text, c.own.text) << c.name << " " << when;
    }
    EXPECT_EQ(PanelBackground(panel), kWhite) << when;
  };

  expectOwn("before");
  windows.Switch({.highContrast = true});
  for (const ColouredControl& c : controls) {
    const Painted painted = AskColours(control(c));
    EXPECT_EQ(painted.brush, kSchemeWindow) << c.name;
    EXPECT_EQ(painted.background, kSchemeWindow) << c.name;
    EXPECT_EQ(painted.text, kSchemeText) << c.name;
  }
  EXPECT_EQ(PanelBackground(panel), kSchemeWindow);

  windows.Switch({.highContrast = false});
  expectOwn("after");
}

// Choosing another high-contrast scheme changes the system colours while high contrast stays on.
TEST_F(ReadableTest, AnotherSchemeWhileTheWindowsAreOpenIsPaintedAtOnce) {
  Windows windows(kLangEnglish, {.highContrast = true});
  ASSERT_TRUE(windows.Created());
  HWND label3 = GetDlgItem(windows.ComSet(), kLabel3);
  HWND lblMsg = GetDlgItem(windows.Axis(), kLblMsg);
  const SystemColour window(COLOR_WINDOW, RGB(32, 0, 64));
  const SystemColour text(COLOR_WINDOWTEXT, RGB(200, 255, 200));
  for (BaseWindow* each : windows.Both()) {
    SendMessageW(each->Hwnd(), WM_SYSCOLORCHANGE, 0, 0);
  }
  for (HWND control : {label3, lblMsg}) {
    const Painted painted = AskColours(control);
    EXPECT_EQ(painted.brush, RGB(32, 0, 64)) << GetDlgCtrlID(control);
    EXPECT_EQ(painted.text, RGB(200, 255, 200)) << GetDlgCtrlID(control);
  }
}

// --- Screen readers --------------------------------------------------------------------------

HWND TextFieldOf(HWND combo) {
  COMBOBOXINFO info{};
  info.cbSize = sizeof(info);
  return GetComboBoxInfo(combo, &info) ? info.hwndItem : nullptr;
}

// Without their own names, Wine (as Windows) would name the edit field after the static text
// before it in the z-order: the axis window's message. The response-delay box, whose name adds
// its unit, is below.
TEST_F(ReadableTest, EachBoxIsNamedAfterItsFrameInTheWindowsLanguage) {
  struct Box {
    bool inAxisWindow;
    int id;
    int slot;  // the frame's caption
    bool editable;
  };
  constexpr Box kBoxes[] = {
      {false, kCmbPort, ui_slot::kPort, false},
      {true, kComboCAxis, ui_slot::kCurrentAxisNumber, true},
      {true, kComboNAxis, ui_slot::kAssignAxisNumber, true},
      {true, kComboBaud, ui_slot::kBaudRate, true},
  };
  for (int16_t langId : kLanguages) {
    const MainModule expected = test::SharedIn(langId);
    Windows windows(langId);
    ASSERT_TRUE(windows.Created());
    for (const Box& box : kBoxes) {
      HWND control = GetDlgItem(box.inAxisWindow ? windows.Axis() : windows.ComSet(), box.id);
      const std::wstring& caption = expected.UiText[static_cast<size_t>(box.slot)];
      EXPECT_EQ(AccessibleName(control), caption) << LanguageName(langId) << " " << box.id;
      if (box.editable) {
        // Where the focus is while the user types.
        EXPECT_EQ(AccessibleName(TextFieldOf(control)), caption)
            << LanguageName(langId) << " " << box.id << " text field";
      }
    }
  }
}

const wchar_t* InLanguage(const test::ExpectedSpokenName& row, int16_t langId) {
  return langId == kLangJapanese  ? row.japanese
         : langId == kLangChinese ? row.chinese
                                  : row.english;
}

const test::ExpectedSpokenName& SpokenName(ExtraText text) {
  for (const test::ExpectedSpokenName& row : test::kExpectedSpokenNames) {
    if (row.text == text) {
      return row;
    }
  }
  throw std::logic_error("no expected name");
}

// The three buttons all show "Change": each is named after what it changes, and the box beside
// the unit says the unit with its name. What is shown stays as it is.
TEST_F(ReadableTest, EachChangeButtonSaysWhatItChangesAndTheDelayBoxItsUnit) {
  struct Named {
    int id;
    ExtraText name;
  };
  constexpr Named kNamed[] = {
      {kSetAxis, ExtraText::ChangeAxisNumberName},
      {kSetBaud, ExtraText::ChangeBaudRateName},
      {kSetRtim, ExtraText::ChangeResponseDelayName},
      {kTextRtim, ExtraText::ResponseDelayBoxName},
  };
  for (int16_t langId : kLanguages) {
    const MainModule expected = test::SharedIn(langId);
    Windows windows(langId);
    ASSERT_TRUE(windows.Created());
    for (const Named& named : kNamed) {
      HWND control = GetDlgItem(windows.Axis(), named.id);
      EXPECT_EQ(AccessibleName(control), InLanguage(SpokenName(named.name), langId))
          << LanguageName(langId) << " " << named.id;
    }
    for (int button : {kSetAxis, kSetBaud, kSetRtim}) {
      EXPECT_EQ(TextOf(GetDlgItem(windows.Axis(), button)), expected.UiText[ui_slot::kChange])
          << LanguageName(langId) << " " << button;
    }
    EXPECT_EQ(TextOf(GetDlgItem(windows.Axis(), kLabel1)), L"msec");
  }
}

// The reason appears under the port list while the list has the focus: a screen reader says it
// as the list's description, until the next search takes it away.
TEST_F(ReadableTest, TheReasonForAFailedSearchIsSaidWithThePortList) {
  for (int16_t langId : kLanguages) {
    const MainModule expected = test::SharedIn(langId);
    Windows windows(langId);
    ASSERT_TRUE(windows.Created());
    HWND port = GetDlgItem(windows.ComSet(), kCmbPort);
    const std::wstring before = AccessibleDescription(port);
    for (SearchFailure failure : {SearchFailure::NoAxis, SearchFailure::PortError}) {
      windows.ShowSearchFailure(failure);
      const std::wstring shown = TextOf(GetDlgItem(windows.ComSet(), kLblReason));
      ASSERT_NE(shown, L"") << LanguageName(langId);
      EXPECT_EQ(AccessibleDescription(port), shown) << LanguageName(langId);
      EXPECT_EQ(AccessibleName(port), expected.UiText[ui_slot::kPort]) << LanguageName(langId);
    }
    windows.ClearSearchFailure();
    EXPECT_EQ(AccessibleDescription(port), before) << LanguageName(langId);
  }
}

// The tool's own notices are plain static texts: a screen reader reads each as it is shown.
TEST_F(ReadableTest, TheNoticesAreReadAsTheyAreShown) {
  for (int16_t langId : kLanguages) {
    Windows windows(langId);
    ASSERT_TRUE(windows.Created());
    HWND panel = GetDlgItem(windows.ComSet(), kFrame1);
    for (HWND notice : {GetDlgItem(windows.ComSet(), kLabel3), GetDlgItem(panel, kLblMsg0),
                        GetDlgItem(panel, kLblMsg1), GetDlgItem(windows.Axis(), kLblMsg)}) {
      ASSERT_FALSE(TextOf(notice).empty());
      EXPECT_EQ(AccessibleName(notice), TextOf(notice))
          << LanguageName(langId) << " " << GetDlgCtrlID(notice);
    }
  }
}

// --- Keyboard --------------------------------------------------------------------------------

// The ids of the window's tab stops, in the order Tab reaches them from the first.
std::vector<int> TabOrder(HWND window) {
  std::vector<int> order;
  HWND first = GetNextDlgTabItem(window, nullptr, FALSE);
  for (HWND item = first; item != nullptr;) {
    order.push_back(GetDlgCtrlID(item));
    item = GetNextDlgTabItem(window, item, FALSE);
    if (item == first || order.size() > 20) {
      break;
    }
  }
  return order;
}

TEST_F(ReadableTest, TabReachesEveryControlInReadingOrder) {
  Windows windows(kLangEnglish);
  ASSERT_TRUE(windows.Created());
  EXPECT_EQ(TabOrder(windows.ComSet()), (std::vector<int>{kCmbPort, kCmdOK, kCmdCAN}));
  EXPECT_EQ(TabOrder(windows.Axis()),
            (std::vector<int>{kComboCAxis, kComboNAxis, kSetAxis, kComboBaud, kSetBaud, kTextRtim,
                              kSetRtim, kCmdExit}));
}

// Windows hides focus rectangles from a user who has not pressed a key yet, and tells the window
// so; the windows keep them shown. Wine keeps no such state (WM_QUERYUISTATE answers 0 whatever
// the window was told), so this checks something only where the tests run on Windows itself.
TEST_F(ReadableTest, TheFocusStaysVisible) {
  Windows windows(kLangEnglish);
  ASSERT_TRUE(windows.Created());
  for (BaseWindow* window : windows.Both()) {
    for (const char* when : {"at start", "when told to hide it"}) {
      for (HWND control = GetWindow(window->Hwnd(), GW_CHILD); control != nullptr;
           control = GetWindow(control, GW_HWNDNEXT)) {
        const auto state = SendMessageW(control, WM_QUERYUISTATE, 0, 0);
        EXPECT_EQ(state & UISF_HIDEFOCUS, 0) << when << " " << GetDlgCtrlID(control);
      }
      SendMessageW(window->Hwnd(), WM_CHANGEUISTATE, MAKEWPARAM(UIS_SET, UISF_HIDEFOCUS), 0);
      SendMessageW(window->Hwnd(), WM_UPDATEUISTATE, MAKEWPARAM(UIS_SET, UISF_HIDEFOCUS), 0);
    }
  }
}

// --- Every text whole at any scale -----------------------------------------------------------

SIZE TextExtent(HWND control, const std::wstring& text) {
  HDC dc = GetDC(control);
  HGDIOBJ previous =
      SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, previous);
  ReleaseDC(control, dc);
  return size;
}

// The text as a word-wrapping static draws it into `width`.
RECT WrappedText(HWND control, int width) {
  const std::wstring text = TextOf(control);
  HDC dc = GetDC(control);
  HGDIOBJ previous =
      SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
  RECT rect{0, 0, width, 0};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect,
            DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, previous);
  ReleaseDC(control, dc);
  return rect;
}

RECT ClientOf(HWND control) {
  RECT rect{};
  GetClientRect(control, &rect);
  return rect;
}

// Every text of a control that is wider or taller than the room the control gives it.
std::vector<std::string> CutOff(HWND control, UINT dpi) {
  std::vector<std::string> found;
  const auto check = [&](const std::wstring& text, int room, int height, int roomHeight) {
    const SIZE size = TextExtent(control, text);
    if (size.cx > room || std::max<int>(size.cy, height) > roomHeight) {
      found.push_back("id " + std::to_string(GetDlgCtrlID(control)) + ": text of " +
                      std::to_string(size.cx) + "x" + std::to_string(size.cy) + " in " +
                      std::to_string(room) + "x" + std::to_string(roomHeight));
    }
  };
  const std::wstring className = ClassOf(control);
  const LONG style = GetWindowLongW(control, GWL_STYLE);
  const RECT client = ClientOf(control);
  const int edge = MulDiv(3, static_cast<int>(dpi), 96);
  if (_wcsicmp(className.c_str(), WC_BUTTONW) == 0) {
    const std::wstring text = TextOf(control);
    if ((style & BS_TYPEMASK) == BS_GROUPBOX) {
      // The caption sits in the frame's top edge, indented by the frame's corner.
      check(text, client.right - 4 * edge, 0, client.bottom);
    } else {
      check(text, client.right - 2 * edge, 0, client.bottom - 2 * edge);
    }
  } else if (_wcsicmp(className.c_str(), WC_STATICW) == 0) {
    const RECT drawn = WrappedText(control, client.right);
    if (drawn.right > client.right || drawn.bottom > client.bottom) {
      found.push_back("id " + std::to_string(GetDlgCtrlID(control)) + ": text of " +
                      std::to_string(drawn.right) + "x" + std::to_string(drawn.bottom) + " in " +
                      std::to_string(client.right) + "x" + std::to_string(client.bottom));
    }
  } else if (_wcsicmp(className.c_str(), WC_COMBOBOXW) == 0) {
    COMBOBOXINFO info{};
    info.cbSize = sizeof(info);
    GetComboBoxInfo(control, &info);
    const RECT field = info.rcItem;
    std::vector<std::wstring> texts{TextOf(control)};
    const auto count = SendMessageW(control, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      wchar_t item[256] = {};
      SendMessageW(control, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item));
      // The closed port list shows an entry's number only.
      std::wstring text = item;
      texts.push_back(text.substr(0, text.find(L'\t')));
    }
    for (const std::wstring& text : texts) {
      check(text, field.right - field.left - edge, 0, field.bottom - field.top);
    }
  } else if (_wcsicmp(className.c_str(), WC_EDITW) == 0) {
    RECT format{};
    SendMessageW(control, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
    check(TextOf(control), format.right - format.left, 0, client.bottom);
  }
  return found;
}

// The window's controls and those of the busy panel; not the parts a combo box is built of.
std::vector<HWND> ControlsOf(HWND window) {
  std::vector<HWND> controls;
  for (HWND control = GetWindow(window, GW_CHILD); control != nullptr;
       control = GetWindow(control, GW_HWNDNEXT)) {
    controls.push_back(control);
    if (GetDlgCtrlID(control) == kFrame1) {
      for (HWND inner = GetWindow(control, GW_CHILD); inner != nullptr;
           inner = GetWindow(inner, GW_HWNDNEXT)) {
        controls.push_back(inner);
      }
    }
  }
  return controls;
}

// 100 %, 150 % and 200 %, each with the system's text size and with its largest: the Japanese and
// Chinese captions are the longest, the bold frame caption of the set-up window the widest.
TEST_F(ReadableTest, NoTextIsCutOffInAnyLanguageAtAnyScale) {
  for (int16_t langId : kLanguages) {
    for (int textScale : {kTextScaleSmallest, kTextScaleLargest}) {
      Windows windows(langId, {.textScalePercent = textScale});
      ASSERT_TRUE(windows.Created());
      for (UINT dpi : {96u, 144u, 192u}) {
        windows.MoveToDpi(dpi);
        const UINT drawn = static_cast<UINT>(MulDiv(static_cast<int>(dpi), textScale, 100));
        for (HWND window : {windows.ComSet(), windows.Axis()}) {
          for (HWND control : ControlsOf(window)) {
            for (const std::string& fault : CutOff(control, drawn)) {
              ADD_FAILURE() << LanguageName(langId) << " at " << dpi << " DPI, text " << textScale
                            << " %: " << fault;
            }
          }
        }
      }
    }
  }
}

// The reason under the port list, in the longest form each one takes, three lines at most.
TEST_F(ReadableTest, EveryReasonForAFailedSearchFitsItsLine) {
  for (int16_t langId : kLanguages) {
    for (int textScale : {kTextScaleSmallest, kTextScaleLargest}) {
      Windows windows(langId, {.textScalePercent = textScale});
      ASSERT_TRUE(windows.Created());
      HWND line = GetDlgItem(windows.ComSet(), kLblReason);
      for (UINT dpi : {96u, 144u, 192u}) {
        windows.MoveToDpi(dpi);
        const UINT drawn = static_cast<UINT>(MulDiv(static_cast<int>(dpi), textScale, 100));
        for (SearchFailure failure :
             {SearchFailure::NoSuchPort, SearchFailure::PortInUse, SearchFailure::NoBus,
              SearchFailure::NoAxis, SearchFailure::TimedOut, SearchFailure::PortError,
              SearchFailure::PortNoAnswer, SearchFailure::QueryRefused,
              SearchFailure::ReadBackFailed, SearchFailure::AxisWindowFailed}) {
          windows.ShowSearchFailure(failure);
          ASSERT_NE(TextOf(line), L"");
          for (const std::string& fault : CutOff(line, drawn)) {
            ADD_FAILURE() << LanguageName(langId) << " at " << dpi << " DPI, text " << textScale
                          << " %, reason " << SearchFailureWord(failure) << ": " << fault;
          }
        }
      }
    }
  }
}

// The window grows with the text, and shrinks back with it.
TEST_F(ReadableTest, LargerTextMakesTheWindowsLargerWhileTheyAreOpen) {
  Windows windows(kLangEnglish);
  ASSERT_TRUE(windows.Created());
  const auto clientWidth = [](HWND window) { return ClientOf(window).right; };
  const auto fontHeight = [](HWND control) {
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)), sizeof(font),
               &font);
    return font.lfHeight;
  };
  const int comSetWidth = clientWidth(windows.ComSet());
  const int axisWidth = clientWidth(windows.Axis());
  HWND setBaud = GetDlgItem(windows.Axis(), kSetBaud);
  const LONG font = fontHeight(setBaud);
  const int buttonWidth = ClientOf(setBaud).right;

  windows.Switch({.textScalePercent = 200});
  EXPECT_NEAR(clientWidth(windows.ComSet()), 2 * comSetWidth, 2);
  EXPECT_NEAR(clientWidth(windows.Axis()), 2 * axisWidth, 2);
  EXPECT_NEAR(fontHeight(setBaud), 2 * font, 1);
  EXPECT_NEAR(ClientOf(setBaud).right, 2 * buttonWidth, 2);

  windows.Switch({});
  EXPECT_EQ(clientWidth(windows.ComSet()), comSetWidth);
  EXPECT_EQ(clientWidth(windows.Axis()), axisWidth);
  EXPECT_EQ(fontHeight(setBaud), font);
}

}  // namespace
}  // namespace quorvel
