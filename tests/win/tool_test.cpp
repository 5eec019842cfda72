// End to end: the real quorvel.exe beside the stand-in ZVNTCOM.DLL, driven through its windows,
// checked against what the library was asked to do.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include <memory>
#include <utility>

#include "accessible_reader.h"
#include "in_process_windows.h"
#include "program_folder.h"
#include "windows/control_ids.h"

namespace quorvel {
namespace {

using namespace control_id;
using test::CloseMessageBox;
using test::ComboEntries;
using test::Control;
using test::ProgramRun;
using test::Text;
using test::WaitUntilShown;

constexpr const wchar_t* kFailureText = L"Failed in communication on current setting.";
constexpr const wchar_t* kCommCaption = L"Abnormal comm.";

class ToolTest : public ::testing::Test {
 protected:
  // The bus as the stand-in library should simulate it, on top of its built-in default.
  void Install(const std::string& busConfig = "") {
    folder_.SetBusConfig("setup 40 ms\n" + busConfig);
  }

  std::unique_ptr<ProgramRun> Start(const std::wstring& arguments = L"") {
    return folder_.Start(arguments);
  }

  // What the library was asked to do.
  const test::CallLog& Log() const { return folder_.Log(); }

  // Picks the port entry on the set-up window and presses Set.
  bool PressSet(ProgramRun& run, int portIndex) {
    comSet_ = test::PressSet(run, portIndex);
    EXPECT_NE(comSet_, nullptr) << "program state " << run.WaitForExit(0);
    return comSet_ != nullptr;
  }

  // Searches on the port; returns the axis window once it is shown.
  HWND Search(ProgramRun& run, int portIndex) {
    return PressSet(run, portIndex) ? run.WaitForWindow(kQuorvel1Class) : nullptr;
  }

  static bool WaitForText(HWND control, const std::wstring& expected) {
    return test::WaitFor([&] { return Text(control) == expected; });
  }

  // What every change ends with: "V5" to the axis, then the reload and read-back.
  static std::vector<std::string> StoreAndReadBack(int axis) {
    const std::string a = std::to_string(axis);
    return {"_memcmd_form3@24 \"V5\" " + a + " 0 0 -> 1", "_load_param@4 " + a + " -> 1",
            "_read_svmem@12 " + a + " 9 -> 1", "_read_svmem@12 " + a + " 12 -> 1"};
  }

  // A renumbering of axis 0 to 5 that takes: "V5" twice to the new number, the reload and
  // read-back, and "Q1" under the new number.
  static std::vector<std::string> RenumberedFrom0To5() {
    return Then(Then({"_cmd_unform@20 0 1 \"xs500000000\" -> 1", "_exchg_2axes@8 0 5 -> 1",
                      "_memcmd_form3@24 \"V5\" 5 0 0 -> 1"},
                     StoreAndReadBack(5)),
                {"_memcmd_form1@24 \"Q1\" 5 0 0 -> 1"});
  }

  static std::vector<std::string> Then(std::vector<std::string> first,
                                       const std::vector<std::string>& rest) {
    first.insert(first.end(), rest.begin(), rest.end());
    return first;
  }

  size_t CountCalls(const std::string& prefix) const {
    size_t count = 0;
    for (const std::string& call : Log().Calls()) {
      count += call.rfind(prefix, 0) == 0 ? 1u : 0u;
    }
    return count;
  }

  bool HasCall(const std::string& prefix) const { return CountCalls(prefix) > 0; }

  // The control of the program's window thread that has the keyboard focus.
  static HWND FocusOf(HWND window) {
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info);
    return info.hwndFocus;
  }

  // Waits until `control` has the focus of the active window. A test running alongside may take
  // the activation from the program at any time; activating the window again must give the
  // control its focus back, as the user's click on the window would.
  static bool WaitForFocus(HWND window, HWND control) {
    return test::WaitFor([&] {
      if (GetForegroundWindow() != window) {
        SetForegroundWindow(window);
      }
      return FocusOf(window) == control;
    });
  }

  // The id of the control with the focus; a combo box's for its text field.
  static int FocusedId(HWND window) {
    HWND focus = FocusOf(window);
    wchar_t className[32] = {};
    GetClassNameW(GetParent(focus), className, 32);
    return GetDlgCtrlID(_wcsicmp(className, WC_COMBOBOXW) == 0 ? GetParent(focus) : focus);
  }

  // Waits until the control `id` has the focus of the active window (see WaitForFocus).
  static bool WaitForFocusOn(HWND window, int id) {
    return test::WaitFor([&] {
      if (GetForegroundWindow() != window) {
        SetForegroundWindow(window);
      }
      return FocusedId(window) == id;
    });
  }

  // Tab from the control with the focus, through the window's own message loop.
  static void PressTab(HWND window) { test::PressKey(FocusOf(window), VK_TAB); }

  // Alt+Down on the focused combo box: its list opens.
  static bool OpenListWithAltDown(HWND window, HWND combo) {
    constexpr LPARAM kAltDown = 1 | (1 << 29);
    PostMessageW(FocusOf(window), WM_SYSKEYDOWN, VK_DOWN, kAltDown);
    PostMessageW(FocusOf(window), WM_SYSKEYUP, VK_DOWN, kAltDown | static_cast<LPARAM>(0xC0000000));
    return test::WaitFor([combo] { return SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0) != 0; });
  }

  static bool IsDefaultButton(HWND button) {
    return (GetWindowLongW(button, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
  }

  // The push button drawn as the default, 0 for none and -1 for more than one. The window
  // restyles its buttons on the focus notice, which follows the focus itself: wait for it.
  static int DefaultButtonOf(HWND window) {
    int found = 0;
    for (int id : {kSetAxis, kSetBaud, kSetRtim, kCmdExit}) {
      if (IsDefaultButton(Control(window, id))) {
        found = found == 0 ? id : -1;
      }
    }
    return found;
  }
  static bool WaitForDefaultButton(HWND window, int id) {
    return test::WaitFor([&] { return DefaultButtonOf(window) == id; });
  }

  // A click on the control itself, as the mouse gives it the focus.
  static void ClickInto(HWND control) {
    PostMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    PostMessageW(control, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
  }

  test::ProgramFolder folder_{"setup 40 ms\n"};
  HWND comSet_ = nullptr;
};

TEST_F(ToolTest, SearchListsTheAnsweringAxesAndOpensTheAxisWindow) {
  Install("axis COM2 3 9=19 12=20\naxis COM2 A 9=5 12=7\n");
  auto run = Start();
  HWND axisWindow = Search(*run, 1);
  ASSERT_NE(axisWindow, nullptr);
  EXPECT_TRUE(run->WaitUntilHidden(comSet_));
  EXPECT_EQ(ComboEntries(Control(axisWindow, kComboCAxis)),
            (std::vector<std::wstring>{L"3", L"A"}));
  EXPECT_EQ(Text(Control(axisWindow, kComboCAxis)), L"3");
  EXPECT_EQ(Text(Control(axisWindow, kComboBaud)), L"57600 bps");
  EXPECT_EQ(Text(Control(axisWindow, kTextRtim)), L" 20");
  EXPECT_EQ(Text(axisWindow), L"Assign Axis number");
  EXPECT_TRUE(run->NoMessageBox());

  const std::vector<std::string> expected = {
      "_get_axes@4 -> 1",         "_memcmd_form1@24 \"Q1\" 3 0 0 -> 1", "_read_svmem@12 3 9 -> 1",
      "_read_svmem@12 3 12 -> 1", "_memcmd_form1@24 \"Q1\" 3 0 0 -> 1", "_read_svmem@12 3 9 -> 1",
      "_read_svmem@12 3 12 -> 1",
  };
  const std::vector<std::string> calls = Log().CallsFrom("_reopen_zvnt@0");
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[1], "_get_axes@4 -> 1");
  EXPECT_EQ(std::vector<std::string>(calls.begin() + 2, calls.end()), expected);
}

TEST_F(ToolTest, FailedSearchShowsTheFailureBoxClosesTheBusAndResets) {
  Install();  // COM3: connected, but no axis answers
  auto run = Start();
  ASSERT_TRUE(PressSet(*run, 2));

  const test::MessageBoxContent box = CloseMessageBox(*run);
  EXPECT_EQ(box.text, kFailureText);
  EXPECT_EQ(box.caption, kCommCaption);
  EXPECT_EQ(box.owner, comSet_);
  EXPECT_TRUE(box.ownerDisabled);

  EXPECT_TRUE(WaitUntilShown(Control(comSet_, kCmdOK)));
  EXPECT_TRUE(test::IsShown(comSet_));
  EXPECT_EQ(ComboEntries(Control(comSet_, kCmbPort)).size(), 9u);
  EXPECT_EQ(test::ComboSelection(Control(comSet_, kCmbPort)), 0);
  EXPECT_TRUE(test::IsShown(Control(comSet_, kCmdOK)));
  EXPECT_TRUE(test::IsShown(Control(comSet_, kCmdCAN)));
  EXPECT_FALSE(test::IsShown(Control(comSet_, kFrame1)));
  EXPECT_EQ(Log().LastCall(), "_close_zvnt_brk@0 -> 1");
  EXPECT_EQ(run->WaitForExit(0), static_cast<DWORD>(STILL_ACTIVE));
}

// A refused axes query leaves the table as the program started it: no axis, not sixteen.
TEST_F(ToolTest, ARefusedAxesQueryReadsAsNoAxisAnswering) {
  Install("refuse _get_axes@4\n");  // COM1: axis 0 answers, but the library will not say so
  auto run = Start();
  ASSERT_TRUE(PressSet(*run, 0));

  const test::MessageBoxContent box = CloseMessageBox(*run);
  EXPECT_EQ(box.text, kFailureText);
  EXPECT_EQ(box.owner, comSet_);
  EXPECT_TRUE(WaitUntilShown(Control(comSet_, kCmdOK)));
  EXPECT_EQ(Log().CallsFrom("_get_axes@4"),
            (std::vector<std::string>{"_get_axes@4 -> 0", "_close_zvnt_brk@0 -> 1"}));
}

TEST_F(ToolTest, ARefusedQueryDuringTheSearchReportsOverTheSetUpWindowThenResets) {
  Install("refuse _memcmd_form1@24 axis 0\n");
  auto run = Start();
  ASSERT_TRUE(PressSet(*run, 0));

  const test::MessageBoxContent fault = CloseMessageBox(*run);
  EXPECT_EQ(fault.text, L"(#0301)\n");
  EXPECT_EQ(fault.caption, kCommCaption);
  EXPECT_EQ(fault.owner, comSet_);
  EXPECT_TRUE(fault.ownerDisabled);
  const test::MessageBoxContent failure = CloseMessageBox(*run);
  EXPECT_EQ(failure.text, kFailureText);
  EXPECT_EQ(failure.owner, comSet_);

  EXPECT_TRUE(WaitUntilShown(Control(comSet_, kCmdOK)));
  EXPECT_TRUE(test::IsShown(comSet_));
  EXPECT_EQ(Log().CallsFrom("_memcmd_form1@24"), (std::vector<std::string>{
                                                     "_memcmd_form1@24 \"Q1\" 0 0 0 -> 0",
                                                     "_memcmd_form1@24 \"Q1\" 0 0 0 -> 0",
                                                     "_close_zvnt_brk@0 -> 1",
                                                 }));
}

// Closing the first box activates the set-up window again: the busy panel must stay until the
// failure box has been closed too, or the window shows neither the panel nor the buttons.
TEST_F(ToolTest, TheBusyPanelStaysUntilTheLastBoxOfTheSearchIsClosed) {
  Install("refuse _memcmd_form1@24 axis 0\n");
  auto run = Start();
  ASSERT_TRUE(PressSet(*run, 0));
  EXPECT_EQ(CloseMessageBox(*run).text, L"(#0301)\n");

  HWND failure = run->WaitForMessageBox();
  ASSERT_NE(failure, nullptr);
  EXPECT_TRUE(test::IsShown(Control(comSet_, kFrame1)));
  EXPECT_FALSE(test::IsShown(Control(comSet_, kCmdOK)));
  test::PressOK(failure);
  EXPECT_TRUE(WaitUntilShown(Control(comSet_, kCmdOK)));
  EXPECT_FALSE(test::IsShown(Control(comSet_, kFrame1)));
}

TEST_F(ToolTest, ExitEscOrTheCloseBoxOfTheAxisWindowEndsTheProgram) {
  Install();
  const std::pair<const char*, void (*)(HWND)> ways[] = {
      {"Exit", [](HWND window) { test::Click(Control(window, kCmdExit)); }},
      {"Esc", [](HWND window) { test::PressKey(Control(window, kTextRtim), VK_ESCAPE); }},
      {"close box", [](HWND window) { PostMessageW(window, WM_CLOSE, 0, 0); }},
  };
  for (const auto& [name, leave] : ways) {
    auto run = Start();
    HWND axisWindow = Search(*run, 0);
    ASSERT_NE(axisWindow, nullptr) << name;
    leave(axisWindow);
    EXPECT_EQ(run->WaitForExit(), 0u) << name;
    EXPECT_EQ(Log().LastCall(), "_close_zvnt_brk@0 -> 1") << name;
  }
}

TEST_F(ToolTest, EachConnectionIsClosedOnce) {
  Install();
  {
    auto run = Start();
    HWND axisWindow = Search(*run, 0);
    ASSERT_NE(axisWindow, nullptr);
    test::Click(Control(axisWindow, kCmdExit));
    ASSERT_EQ(run->WaitForExit(), 0u);
    EXPECT_EQ(CountCalls("_close_zvnt_brk@0"), 1u) << "Exit";
  }
  auto run = Start();
  ASSERT_TRUE(PressSet(*run, 3));  // COM4: no bus
  CloseMessageBox(*run);
  ASSERT_TRUE(WaitUntilShown(Control(comSet_, kCmdCAN)));
  test::Click(Control(comSet_, kCmdCAN));
  ASSERT_EQ(run->WaitForExit(), 0u);
  EXPECT_EQ(Log().LastCall(), "_close_zvnt_brk@0 -> 1");
  EXPECT_EQ(CountCalls("_close_zvnt_brk@0"), 2u) << "Stop after a failed search";
}

TEST_F(ToolTest, EscOnTheSetUpWindowEndsTheProgram) {
  Install();
  auto run = Start();
  comSet_ = run->WaitForWindow(kComSetClass);
  ASSERT_NE(comSet_, nullptr);
  test::PressKey(Control(comSet_, kCmbPort), VK_ESCAPE);
  EXPECT_EQ(run->WaitForExit(), 0u);
  EXPECT_EQ(Log().Calls(), (std::vector<std::string>{"_close_zvnt_brk@0 -> 1"}));
}

TEST_F(ToolTest, EnterOnTheSetUpWindowSearches) {
  Install();
  auto run = Start();
  comSet_ = run->WaitForWindow(kComSetClass);
  ASSERT_NE(comSet_, nullptr);
  test::PressKey(Control(comSet_, kCmbPort), VK_RETURN);
  EXPECT_NE(run->WaitForWindow(kQuorvel1Class), nullptr);
}

TEST_F(ToolTest, ClosingTheSetUpWindowMidSearchEndsTheProgramPromptly) {
  Install("setup 20000 ms\n");
  auto run = Start();
  ASSERT_TRUE(PressSet(*run, 0));
  ASSERT_TRUE(WaitUntilShown(Control(comSet_, kFrame1)));
  const ULONGLONG start = GetTickCount64();
  PostMessageW(comSet_, WM_CLOSE, 0, 0);
  EXPECT_EQ(run->WaitForExit(5000), 0u);
  EXPECT_LT(GetTickCount64() - start, test::ScaledTimeout(1500));
  EXPECT_TRUE(run->NoMessageBox());
  EXPECT_EQ(Log().LastCall(), "_close_zvnt_brk@0 -> 1");
}

// A real click, through the system's input queue, on the port list that lies under the panel.
TEST_F(ToolTest, ClicksOnTheBusyPanelDoNotReachThePortListBelow) {
  Install("setup 20000 ms\n");
  auto run = Start();
  ASSERT_TRUE(PressSet(*run, 0));
  ASSERT_TRUE(WaitUntilShown(Control(comSet_, kFrame1)));
  // Away from the screen's centre, where the windows of tests running alongside open.
  SetWindowPos(comSet_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
  HWND port = Control(comSet_, kCmbPort);
  EXPECT_FALSE(IsWindowEnabled(port)) << "the keyboard would reach it";
  RECT box{};
  GetWindowRect(port, &box);
  SetCursorPos((box.left + box.right) / 2, (box.top + box.bottom) / 2);
  INPUT click[2] = {};
  click[0].type = click[1].type = INPUT_MOUSE;
  click[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  click[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  ASSERT_EQ(SendInput(2, click, sizeof(INPUT)), 2u);

  EXPECT_FALSE(
      test::WaitFor([port] { return SendMessageW(port, CB_GETDROPPEDSTATE, 0, 0) != 0; }, 1500));
  EXPECT_TRUE(test::IsShown(Control(comSet_, kFrame1)));
  PostMessageW(comSet_, WM_CLOSE, 0, 0);
  EXPECT_EQ(run->WaitForExit(), 0u);
}

// The bar reaches its end at the search's time bound of 30 s; passes come every 10 to 16 ms, so a
// bar that counted them would show well under a fifteenth after 2 s.
TEST_F(ToolTest, TheProgressBarMovesWithTheTimeSpent) {
  Install("setup 20000 ms\n");
  auto run = Start();
  ASSERT_TRUE(PressSet(*run, 0));
  HWND bar = Control(comSet_, kProgressBar1);
  ASSERT_TRUE(WaitUntilShown(bar));
  const auto position = [bar] {
    DWORD_PTR value = 0;
    SendMessageTimeoutW(bar, PBM_GETPOS, 0, 0, SMTO_ABORTIFHUNG,
                        test::ScaledTimeout(test::kUiTimeoutMs), &value);
    return static_cast<double>(value) / static_cast<double>(SendMessageW(bar, PBM_GETRANGE, 0, 0));
  };
  const ULONGLONG start = GetTickCount64();
  EXPECT_TRUE(test::WaitFor([&] { return position() >= 2.0 / 30; }, 8000));
  EXPECT_LT(position(), static_cast<double>(GetTickCount64() - start + 1000) / 30000);
  PostMessageW(comSet_, WM_CLOSE, 0, 0);
  EXPECT_EQ(run->WaitForExit(), 0u);
}

// Without a mouse: Tab through both windows in reading order; Alt+Down opens each list and Esc
// closes it, the window staying; Esc once more leaves.
TEST_F(ToolTest, TheKeyboardReachesEveryControlOfBothWindows) {
  Install();
  auto run = Start();
  comSet_ = run->WaitForWindow(kComSetClass);
  ASSERT_NE(comSet_, nullptr);
  ASSERT_TRUE(WaitForFocusOn(comSet_, kCmbPort));
  ASSERT_TRUE(OpenListWithAltDown(comSet_, Control(comSet_, kCmbPort)));
  test::PressKey(FocusOf(comSet_), VK_ESCAPE);
  EXPECT_TRUE(test::WaitFor(
      [&] { return SendMessageW(Control(comSet_, kCmbPort), CB_GETDROPPEDSTATE, 0, 0) == 0; }));
  EXPECT_TRUE(test::IsShown(comSet_)) << "Esc in the open list closed the window";
  for (int next : {kCmdOK, kCmdCAN, kCmbPort}) {
    PressTab(comSet_);
    EXPECT_TRUE(WaitForFocusOn(comSet_, next)) << "to " << next << ", on " << FocusedId(comSet_);
  }

  HWND axisWindow = Search(*run, 0);
  ASSERT_NE(axisWindow, nullptr);
  ASSERT_TRUE(WaitForFocusOn(axisWindow, kComboNAxis));
  for (int next :
       {kSetAxis, kComboBaud, kSetBaud, kTextRtim, kSetRtim, kCmdExit, kComboCAxis, kComboNAxis}) {
    PressTab(axisWindow);
    ASSERT_TRUE(WaitForFocusOn(axisWindow, next))
        << "to " << next << ", on " << FocusedId(axisWindow);
    if (next == kComboCAxis || next == kComboNAxis || next == kComboBaud) {
      HWND combo = Control(axisWindow, next);
      EXPECT_TRUE(OpenListWithAltDown(axisWindow, combo)) << next;
      test::PressKey(FocusOf(axisWindow), VK_ESCAPE);
      EXPECT_TRUE(
          test::WaitFor([combo] { return SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0) == 0; }));
      EXPECT_TRUE(test::IsShown(axisWindow)) << "Esc in the open list closed the window";
    }
  }
  test::PressKey(FocusOf(axisWindow), VK_ESCAPE);
  EXPECT_EQ(run->WaitForExit(), 0u);
  EXPECT_EQ(Log().LastCall(), "_close_zvnt_brk@0 -> 1");
}

// Enter presses the Change button of the box being typed in, which shows itself as the default.
TEST_F(ToolTest, EnterChangesTheSettingOfTheBoxWithTheFocus) {
  Install();
  auto run = Start();
  HWND axisWindow = Search(*run, 0);
  ASSERT_NE(axisWindow, nullptr);

  HWND rtim = Control(axisWindow, kTextRtim);
  test::SetText(rtim, L"20");
  ClickInto(rtim);
  ASSERT_TRUE(WaitForFocusOn(axisWindow, kTextRtim));
  EXPECT_TRUE(WaitForDefaultButton(axisWindow, kSetRtim)) << DefaultButtonOf(axisWindow);
  test::PressKey(rtim, VK_RETURN);
  EXPECT_EQ(Log().WaitForCalls("_write_svmem@12", 5),
            Then({"_write_svmem@12 0 12 20 -> 1"}, StoreAndReadBack(0)));

  HWND baud = Control(axisWindow, kComboBaud);
  HWND baudText = FindWindowExW(baud, nullptr, WC_EDITW, nullptr);
  ASSERT_NE(baudText, nullptr);
  SendMessageW(baud, CB_SETCURSEL, 6, 0);  // 57600 bps
  ClickInto(baudText);
  ASSERT_TRUE(WaitForFocusOn(axisWindow, kComboBaud));
  EXPECT_TRUE(WaitForDefaultButton(axisWindow, kSetBaud)) << DefaultButtonOf(axisWindow);
  test::PressKey(baudText, VK_RETURN);
  EXPECT_EQ(Log().WaitForCalls("_write_svmem@12 0 9", 5),
            Then({"_write_svmem@12 0 9 19 -> 1"}, StoreAndReadBack(0)));
  EXPECT_TRUE(run->NoMessageBox());
}

// The program enters COM only when a screen reader first asks: the names still come across.
TEST_F(ToolTest, AScreenReaderHearsEachBoxNamedAfterItsFrame) {
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  Install();
  auto run = Start(L"-E");
  const MainModule english = test::SharedIn(kLangEnglish);
  comSet_ = run->WaitForWindow(kComSetClass);
  ASSERT_NE(comSet_, nullptr);
  EXPECT_EQ(test::AccessibleName(Control(comSet_, kCmbPort)),
            english.UiText[ui_slot::kPort]);

  HWND axisWindow = Search(*run, 0);
  ASSERT_NE(axisWindow, nullptr);
  EXPECT_EQ(test::AccessibleName(Control(axisWindow, kTextRtim)),
            L"Response Delay Time (milliseconds)");
  EXPECT_EQ(test::AccessibleName(Control(axisWindow, kComboBaud)),
            english.UiText[ui_slot::kBaudRate]);
  EXPECT_EQ(test::AccessibleName(Control(axisWindow, kSetBaud)), L"Change baud rate");
  PostMessageW(axisWindow, WM_CLOSE, 0, 0);
  EXPECT_EQ(run->WaitForExit(), 0u);
  CoUninitialize();
}

// The reason appears after the failure box, with the focus back on the port list: a screen reader
// in another process reads it as the list's description, and is told of it as it appears.
TEST_F(ToolTest, AScreenReaderHearsWhyTheSearchFailed) {
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  constexpr DWORD kLiveRegionChanged = 0x8019;
  bool eventsDelivered = true;
  for (const auto& [argument, langId] :
       {std::pair{L"-E", kLangEnglish}, std::pair{L"-J", kLangJapanese},
        std::pair{L"-C", kLangChinese}}) {
    SCOPED_TRACE(testing::Message() << "language " << langId);
    Install();  // COM3: connected, but no axis answers
    auto run = Start(argument);
    const test::WinEventRecorder events(run->ProcessId(), EVENT_OBJECT_NAMECHANGE,
                                        kLiveRegionChanged);
    ASSERT_TRUE(PressSet(*run, 2));
    HWND port = Control(comSet_, kCmbPort);
    HWND reason = Control(comSet_, kLblReason);
    CloseMessageBox(*run);
    ASSERT_TRUE(WaitUntilShown(reason));
    const std::wstring shown = Text(reason);
    EXPECT_NE(shown.find(L"COM3"), std::wstring::npos) << "the line under the list";
    EXPECT_EQ(test::AccessibleDescription(port), shown);
    EXPECT_EQ(test::AccessibleName(port), test::SharedIn(langId).UiText[ui_slot::kPort]);
    EXPECT_TRUE(WaitForFocus(comSet_, port));
    // Wine delivers out-of-context events of another process where its hooks work at all.
    if (events.Hooked()) {
      EXPECT_TRUE(events.WaitFor(EVENT_OBJECT_DESCRIPTIONCHANGE, port));
      EXPECT_TRUE(events.WaitFor(kLiveRegionChanged, reason));
    } else {
      eventsDelivered = false;
    }
    PostMessageW(comSet_, WM_CLOSE, 0, 0);
    EXPECT_EQ(run->WaitForExit(), 0u);
  }
  CoUninitialize();
  if (!eventsDelivered) {
    GTEST_SKIP() << "SetWinEventHook(WINEVENT_OUTOFCONTEXT) gave no hook: the events were not "
                    "checked, the descriptions were";
  }
}

// UI Automation, which Windows' own screen reader uses, reads the same names from another
// process as oleacc does.
TEST_F(ToolTest, UiAutomationReadsTheSameNames) {
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  Install();
  auto run = Start(L"-J");
  comSet_ = run->WaitForWindow(kComSetClass);
  ASSERT_NE(comSet_, nullptr);
  const test::AutomationReading port =
      test::AutomationProperty(Control(comSet_, kCmbPort), test::kAutomationName);
  if (!port.failure.empty()) {
    PostMessageW(comSet_, WM_CLOSE, 0, 0);
    run->WaitForExit();
    CoUninitialize();
    GTEST_SKIP() << "UI Automation cannot read a name here: " << port.failure;
  }
  EXPECT_EQ(port.text, test::SharedIn(kLangJapanese).UiText[ui_slot::kPort]);

  HWND axisWindow = Search(*run, 0);
  ASSERT_NE(axisWindow, nullptr);
  for (int id : {kComboBaud, kTextRtim, kSetAxis, kSetBaud, kSetRtim, kCmdExit}) {
    const test::AutomationReading name =
        test::AutomationProperty(Control(axisWindow, id), test::kAutomationName);
    EXPECT_EQ(name.failure, "") << id;
    EXPECT_EQ(name.text, test::AccessibleName(Control(axisWindow, id))) << id;
  }
  ASSERT_EQ(test::kExpectedSpokenNames[2].text, ExtraText::ChangeResponseDelayName);
  EXPECT_EQ(test::AutomationProperty(Control(axisWindow, kSetRtim), test::kAutomationName).text,
            test::kExpectedSpokenNames[2].japanese);
  PostMessageW(axisWindow, WM_CLOSE, 0, 0);
  EXPECT_EQ(run->WaitForExit(), 0u);
  CoUninitialize();
}

TEST_F(ToolTest, RenumberingTheSingleAxisSticksAcrossARestart) {
  Install();  // COM1: axis 0 alone
  {
    auto run = Start();
    HWND axisWindow = Search(*run, 0);
    ASSERT_NE(axisWindow, nullptr);
    test::SetText(Control(axisWindow, kComboNAxis), L"5");
    test::Click(Control(axisWindow, kSetAxis));
    EXPECT_EQ(Log().WaitForCalls("_cmd_unform@20", 8), RenumberedFrom0To5());
    EXPECT_EQ(Text(Control(axisWindow, kComboCAxis)), L"5");
    EXPECT_TRUE(run->NoMessageBox());
    test::Click(Control(axisWindow, kCmdExit));
    ASSERT_EQ(run->WaitForExit(), 0u);
  }
  auto again = Start();
  HWND axisWindow = Search(*again, 0);
  ASSERT_NE(axisWindow, nullptr);
  EXPECT_EQ(ComboEntries(Control(axisWindow, kComboCAxis)), (std::vector<std::wstring>{L"5"}));
  EXPECT_EQ(Text(Control(axisWindow, kComboBaud)), L"9600 bps");
  EXPECT_EQ(Text(Control(axisWindow, kTextRtim)), L" 255");
}

TEST_F(ToolTest, AfterRenumberingTheListedAxisAnswersUnderItsNewNumber) {
  Install();  // COM1: axis 0 alone
  auto run = Start();
  HWND axisWindow = Search(*run, 0);
  ASSERT_NE(axisWindow, nullptr);
  test::SetText(Control(axisWindow, kComboNAxis), L"5");
  test::Click(Control(axisWindow, kSetAxis));
  // The renumbering, "V5" twice, the reload and read-back, and "Q1" under the new number.
  const std::vector<std::string> renumbering = Log().WaitForCalls("_cmd_unform@20", 8);
  ASSERT_EQ(renumbering.size(), 8u);
  EXPECT_EQ(renumbering.back(), "_memcmd_form1@24 \"Q1\" 5 0 0 -> 1");
  EXPECT_EQ(ComboEntries(Control(axisWindow, kComboCAxis)), (std::vector<std::wstring>{L"5"}));

  test::PickComboEntry(Control(axisWindow, kComboCAxis), 0);
  const std::vector<std::string> picked = Log().WaitForCalls("_cmd_unform@20", 11);
  ASSERT_EQ(picked.size(), 11u);
  EXPECT_EQ(std::vector<std::string>(picked.begin() + 8, picked.end()),
            (std::vector<std::string>{"_memcmd_form1@24 \"Q1\" 5 0 0 -> 1",
                                      "_read_svmem@12 5 9 -> 1", "_read_svmem@12 5 12 -> 1"}));
  EXPECT_TRUE(run->NoMessageBox());
  EXPECT_EQ(Text(Control(axisWindow, kComboCAxis)), L"5");
}

TEST_F(ToolTest, BaudRateAndResponseDelayAreWrittenStoredAndReadBack) {
  Install();
  {
    auto run = Start();
    HWND axisWindow = Search(*run, 0);
    ASSERT_NE(axisWindow, nullptr);
    SendMessageW(Control(axisWindow, kComboBaud), CB_SETCURSEL, 6, 0);  // 57600 bps
    test::Click(Control(axisWindow, kSetBaud));
    EXPECT_EQ(Log().WaitForCalls("_write_svmem@12", 5),
              Then({"_write_svmem@12 0 9 19 -> 1"}, StoreAndReadBack(0)));
    EXPECT_EQ(Text(Control(axisWindow, kComboBaud)), L"57600 bps");

    test::SetText(Control(axisWindow, kTextRtim), L"20");
    test::Click(Control(axisWindow, kSetRtim));
    EXPECT_EQ(Log().WaitForCalls("_write_svmem@12 0 12", 5),
              Then({"_write_svmem@12 0 12 20 -> 1"}, StoreAndReadBack(0)));
    EXPECT_TRUE(WaitForText(Control(axisWindow, kTextRtim), L" 20"));
    EXPECT_TRUE(run->NoMessageBox());
    test::Click(Control(axisWindow, kCmdExit));
    ASSERT_EQ(run->WaitForExit(), 0u);
  }
  auto again = Start();
  HWND axisWindow = Search(*again, 0);
  ASSERT_NE(axisWindow, nullptr);
  EXPECT_EQ(Text(Control(axisWindow, kComboBaud)), L"57600 bps");
  EXPECT_EQ(Text(Control(axisWindow, kTextRtim)), L" 20");
}

// What a Japanese or Chinese input method types: full-width digits and the ideographic space.
TEST_F(ToolTest, FullWidthInputIsSentInItsAsciiForm) {
  Install();
  auto run = Start();
  HWND axisWindow = Search(*run, 0);
  ASSERT_NE(axisWindow, nullptr);
  test::SetText(Control(axisWindow, kTextRtim), L"\x3000\xFF12\xFF10");
  test::Click(Control(axisWindow, kSetRtim));
  EXPECT_EQ(Log().WaitForCalls("_write_svmem@12", 5),
            Then({"_write_svmem@12 0 12 20 -> 1"}, StoreAndReadBack(0)));

  test::SetText(Control(axisWindow, kComboNAxis), L"\xFF15");
  test::Click(Control(axisWindow, kSetAxis));
  EXPECT_EQ(Log().WaitForCalls("_cmd_unform@20", 8), RenumberedFrom0To5());
  EXPECT_TRUE(WaitForText(Control(axisWindow, kComboCAxis), L"5"));
  EXPECT_TRUE(run->NoMessageBox());
}

TEST_F(ToolTest, ARefusedWriteShowsItsFaultCodeOverTheAxisWindow) {
  Install("refuse _write_svmem@12\n");
  auto run = Start();
  HWND axisWindow = Search(*run, 0);
  ASSERT_NE(axisWindow, nullptr);
  test::Click(Control(axisWindow, kSetBaud));
  const test::MessageBoxContent box = CloseMessageBox(*run);
  EXPECT_EQ(box.text, L"(#0213)\n");
  EXPECT_EQ(box.caption, kCommCaption);
  EXPECT_EQ(box.owner, axisWindow);
  EXPECT_TRUE(box.ownerDisabled);
  const std::vector<std::string> calls = Log().CallsFrom("_write_svmem@12");
  EXPECT_EQ(calls, (std::vector<std::string>{"_write_svmem@12 0 9 4 -> 0"}));
}

// An axis that takes the write and "V5" but keeps the old value: after the read-back the window
// shows what it holds and says so, in the user's language.
TEST_F(ToolTest, AChangeTheAxisDidNotKeepIsNamedWithBothValues) {
  Install("axis COM1 0 9=19 12=20\nnot-stored 9\nnot-stored 12\n");
  auto run = Start(L"-E");
  HWND axisWindow = Search(*run, 0);
  ASSERT_NE(axisWindow, nullptr);

  SendMessageW(Control(axisWindow, kComboBaud), CB_SETCURSEL, 0, 0);  // 9600 bps
  test::Click(Control(axisWindow, kSetBaud));
  test::MessageBoxContent box = CloseMessageBox(*run);
  EXPECT_EQ(box.text,
            L"The axis did not keep the baud rate: the setting did not take.\n"
            L"Written: 9600 bps (code 04)\nThe axis holds: 57600 bps (code 13)");
  EXPECT_EQ(box.caption, L"Quorvel");
  EXPECT_EQ(box.owner, axisWindow);
  EXPECT_EQ(Text(Control(axisWindow, kComboBaud)), L"57600 bps");

  test::SetText(Control(axisWindow, kTextRtim), L"30");
  test::Click(Control(axisWindow, kSetRtim));
  box = CloseMessageBox(*run);
  EXPECT_EQ(box.text,
            L"The axis did not keep the response delay: the setting did not take.\n"
            L"Written: 30 ms\nThe axis holds: 20 ms");
  EXPECT_EQ(Text(Control(axisWindow, kTextRtim)), L" 20");
  EXPECT_TRUE(run->NoMessageBox());
}

// An axis that holds 0x113 where 0x13 (57600 bps) was written holds another value: the list
// shows 57600 bps by its last two digits, the notice names the whole value, no rate of the table.
TEST_F(ToolTest, AValueThatMatchesOnlyInItsLastTwoDigitsWasNotKept) {
  Install("axis COM1 0 9=0x113\nnot-stored 9\n");
  auto run = Start(L"-E");
  HWND axisWindow = Search(*run, 0);
  ASSERT_NE(axisWindow, nullptr);

  SendMessageW(Control(axisWindow, kComboBaud), CB_SETCURSEL, 6, 0);  // 57600 bps
  test::Click(Control(axisWindow, kSetBaud));
  const test::MessageBoxContent box = CloseMessageBox(*run);
  EXPECT_EQ(box.text,
            L"The axis did not keep the baud rate: the setting did not take.\n"
            L"Written: 57600 bps (code 13)\nThe axis holds: no rate of the table (code 113)");
  EXPECT_EQ(Text(Control(axisWindow, kComboBaud)), L"57600 bps");
  EXPECT_TRUE(run->NoMessageBox());
}

// The search's own queries are the first two; the third is the one after the renumbering.
TEST_F(ToolTest, ARenumberedAxisThatDoesNotAnswerUnderItsNewNumberIsNamed) {
  Install("refuse _memcmd_form1@24 call 3\n");
  auto run = Start(L"-E");
  HWND axisWindow = Search(*run, 0);
  ASSERT_NE(axisWindow, nullptr);
  test::SetText(Control(axisWindow, kComboNAxis), L"7");
  test::Click(Control(axisWindow, kSetAxis));
  const test::MessageBoxContent box = CloseMessageBox(*run);
  EXPECT_EQ(box.text,
            L"The axis does not answer under its new number 7 (it was 0): the renumbering did not "
            L"take.\nClose Quorvel and search the port again.");
  EXPECT_EQ(Log().LastCall(), "_memcmd_form1@24 \"Q1\" 7 0 0 -> 0");
}

// After a box, Enter and Space work where the user left off, not only after a click.
TEST_F(ToolTest, TheFocusComesBackToItsControlAfterABox) {
  Install("refuse _write_svmem@12\n");
  auto run = Start();
  HWND axisWindow = Search(*run, 0);
  ASSERT_NE(axisWindow, nullptr);

  // The box comes while the focus stays in TextRtim, as after Enter there.
  HWND rtim = Control(axisWindow, kTextRtim);
  ClickInto(rtim);
  ASSERT_TRUE(WaitForFocus(axisWindow, rtim));
  test::SetText(rtim, L"20");
  PostMessageW(axisWindow, WM_COMMAND, MAKEWPARAM(kSetRtim, BN_CLICKED),
               reinterpret_cast<LPARAM>(Control(axisWindow, kSetRtim)));
  EXPECT_EQ(CloseMessageBox(*run).text, L"(#0222)\n");
  EXPECT_TRUE(WaitForFocus(axisWindow, rtim));

  HWND setBaud = Control(axisWindow, kSetBaud);
  ClickInto(setBaud);
  EXPECT_EQ(CloseMessageBox(*run).text, L"(#0213)\n");
  EXPECT_TRUE(WaitForFocus(axisWindow, setBaud));
}

TEST_F(ToolTest, AfterTheFailureBoxThePortListHasTheFocus) {
  Install();
  auto run = Start();
  ASSERT_TRUE(PressSet(*run, 2));  // COM3: connected, but no axis answers
  CloseMessageBox(*run);
  ASSERT_TRUE(WaitUntilShown(Control(comSet_, kCmdOK)));
  EXPECT_TRUE(WaitForFocus(comSet_, Control(comSet_, kCmbPort)))
      << "focus on " << FocusOf(comSet_) << ", id " << GetDlgCtrlID(FocusOf(comSet_));
}

TEST_F(ToolTest, AResponseDelayThatIsNotANumberSendsNothing) {
  Install();
  auto run = Start();
  HWND axisWindow = Search(*run, 0);
  ASSERT_NE(axisWindow, nullptr);
  test::SetText(Control(axisWindow, kTextRtim), L"1.5");
  test::Click(Control(axisWindow, kSetRtim));
  const test::MessageBoxContent box = CloseMessageBox(*run);
  EXPECT_EQ(box.caption, L"Quorvel");
  EXPECT_NE(box.text.find(L"\"1.5\""), std::wstring::npos);
  EXPECT_FALSE(HasCall("_write_svmem@12"));
  EXPECT_EQ(Text(Control(axisWindow, kTextRtim)), L"1.5");
}

TEST_F(ToolTest, AMissingLibraryIsNamedAndACopyInTheWorkingFolderIsNotUsed) {
  test::TempFolder working;
  working.CopyFromBuild(L"ZVNTCOM.DLL");
  test::TempFolder programOnly;
  programOnly.CopyFromBuild(L"quorvel.exe");
  ProgramRun run(programOnly.File(L"quorvel.exe"), L"", working.Path());
  ASSERT_TRUE(run.Started());
  const test::MessageBoxContent box = CloseMessageBox(run);
  EXPECT_NE(box.text.find(programOnly.File(L"ZVNTCOM.DLL")), std::wstring::npos) << box.text.size();
  EXPECT_EQ(box.caption, L"Quorvel");
  EXPECT_EQ(run.WaitForExit(), 2u);
}

}  // namespace
}  // namespace quorvel
