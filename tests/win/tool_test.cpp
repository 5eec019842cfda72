// End to end: the real quorvel.exe beside the stand-in ZVNTCOM.DLL, driven through its windows,
// checked against what the library was asked to do.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "test_support.h"
#include "ui_driver.h"
#include "windows/control_ids.h"

namespace quorvel {
namespace {

using namespace control_id;
using test::ComboEntries;
using test::Control;
using test::ProgramRun;
using test::Text;

constexpr const wchar_t* kFailureText = L"Failed in communication on current setting.";
constexpr const wchar_t* kCommCaption = L"Abnormal comm.";

class ToolTest : public ::testing::Test {
 protected:
  // The bus as the stand-in library should simulate it, on top of its built-in default.
  void Install(const std::string& busConfig = "") {
    folder_.CopyFromBuild(L"quorvel.exe");
    folder_.CopyFromBuild(L"ZVNTCOM.DLL");
    test::WriteBytes(folder_.File(L"zvntsim.cfg"), "log calls.log\nsetup 40 ms\n" + busConfig);
  }

  std::unique_ptr<ProgramRun> Start(const std::wstring& arguments = L"") {
    auto run =
        std::make_unique<ProgramRun>(folder_.File(L"quorvel.exe"), arguments, folder_.Path());
    EXPECT_TRUE(run->Started());
    return run;
  }

  // The library calls in order, without the set-up polling and without the result notes.
  std::vector<std::string> Calls() const {
    std::vector<std::string> calls;
    std::istringstream log(test::ReadBytes(folder_.File(L"calls.log")));
    for (std::string line; std::getline(log, line);) {
      if (!line.empty() && line.back() == '\r') {
        line.pop_back();
      }
      if (line.empty() || line[0] == '#' || line.rfind("_init_zvnt_config@24", 0) == 0 ||
          line.rfind("_get_zvnt_state@0", 0) == 0) {
        continue;
      }
      const size_t arrow = line.find(" -> ");
      if (arrow != std::string::npos) {
        const size_t end = line.find(' ', arrow + 4);
        line = line.substr(0, end);
      }
      calls.push_back(line);
    }
    return calls;
  }

  // The calls from the first one that starts with `from`.
  std::vector<std::string> CallsFrom(const std::string& from) const {
    std::vector<std::string> calls = Calls();
    for (size_t i = 0; i < calls.size(); ++i) {
      if (calls[i].rfind(from, 0) == 0) {
        return {calls.begin() + static_cast<std::ptrdiff_t>(i), calls.end()};
      }
    }
    return {};
  }

  // Picks the port entry on the set-up window and presses Set.
  bool PressSet(ProgramRun& run, int portIndex) {
    comSet_ = run.WaitForWindow(kComSetClass);
    EXPECT_NE(comSet_, nullptr) << "program state " << run.WaitForExit(0);
    if (comSet_ == nullptr) {
      return false;
    }
    SendMessageW(Control(comSet_, kCmbPort), CB_SETCURSEL, static_cast<WPARAM>(portIndex), 0);
    test::Click(Control(comSet_, kCmdOK));
    return true;
  }

  // Searches on the port; returns the axis window once it is shown.
  HWND Search(ProgramRun& run, int portIndex) {
    return PressSet(run, portIndex) ? run.WaitForWindow(kQuorvel1Class) : nullptr;
  }

  std::string LastCall() const {
    const std::vector<std::string> calls = Calls();
    return calls.empty() ? std::string() : calls.back();
  }

  test::MessageBoxContent CloseMessageBox(ProgramRun& run) {
    HWND box = run.WaitForMessageBox();
    EXPECT_NE(box, nullptr);
    if (box == nullptr) {
      return {};
    }
    const test::MessageBoxContent content = test::ReadMessageBox(box);
    test::PressOK(box);
    EXPECT_TRUE(run.WaitUntilHidden(box));
    return content;
  }

  // The reset after a failure box runs once the box has gone.
  static bool WaitUntilShown(HWND control) {
    for (int i = 0; i < 500 && !test::IsShown(control); ++i) {
      Sleep(20);
    }
    return test::IsShown(control);
  }

  static bool WaitForText(HWND control, const std::wstring& expected) {
    for (int i = 0; i < 500; ++i) {
      if (Text(control) == expected) {
        return true;
      }
      Sleep(20);
    }
    return false;
  }

  // The calls from the first one that starts with `from`, once there are `count` of them.
  std::vector<std::string> WaitForCalls(const std::string& from, size_t count) const {
    std::vector<std::string> calls;
    for (int i = 0; i < 500 && (calls = CallsFrom(from)).size() < count; ++i) {
      Sleep(20);
    }
    return calls;
  }

  // What every change ends with: "V5" to the axis, then the reload and read-back.
  static std::vector<std::string> StoreAndReadBack(int axis) {
    const std::string a = std::to_string(axis);
    return {"_memcmd_form3@24 \"V5\" " + a + " 0 0 -> 1", "_load_param@4 " + a + " -> 1",
            "_read_svmem@12 " + a + " 9 -> 1", "_read_svmem@12 " + a + " 12 -> 1"};
  }

  static std::vector<std::string> Then(std::vector<std::string> first,
                                       const std::vector<std::string>& rest) {
    first.insert(first.end(), rest.begin(), rest.end());
    return first;
  }

  bool HasCall(const std::string& prefix) const {
    for (const std::string& call : Calls()) {
      if (call.rfind(prefix, 0) == 0) {
        return true;
      }
    }
    return false;
  }

  test::TempFolder folder_;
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
  const std::vector<std::string> calls = CallsFrom("_reopen_zvnt@0");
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
  EXPECT_EQ(LastCall(), "_close_zvnt_brk@0 -> 1");
  EXPECT_EQ(run->WaitForExit(0), static_cast<DWORD>(STILL_ACTIVE));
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
  EXPECT_EQ(CallsFrom("_memcmd_form1@24"), (std::vector<std::string>{
                                               "_memcmd_form1@24 \"Q1\" 0 0 0 -> 0",
                                               "_memcmd_form1@24 \"Q1\" 0 0 0 -> 0",
                                               "_close_zvnt_brk@0 -> 1",
                                           }));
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
    EXPECT_EQ(LastCall(), "_close_zvnt_brk@0 -> 1") << name;
  }
}

TEST_F(ToolTest, EscOnTheSetUpWindowEndsTheProgram) {
  Install();
  auto run = Start();
  comSet_ = run->WaitForWindow(kComSetClass);
  ASSERT_NE(comSet_, nullptr);
  test::PressKey(Control(comSet_, kCmbPort), VK_ESCAPE);
  EXPECT_EQ(run->WaitForExit(), 0u);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"_close_zvnt_brk@0 -> 1"}));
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
  EXPECT_EQ(LastCall(), "_close_zvnt_brk@0 -> 1");
}

TEST_F(ToolTest, RenumberingTheSingleAxisSticksAcrossARestart) {
  Install();  // COM1: axis 0 alone
  {
    auto run = Start();
    HWND axisWindow = Search(*run, 0);
    ASSERT_NE(axisWindow, nullptr);
    test::SetText(Control(axisWindow, kComboNAxis), L"5");
    test::Click(Control(axisWindow, kSetAxis));
    EXPECT_EQ(WaitForCalls("_cmd_unform@20", 7),
              Then({"_cmd_unform@20 0 1 \"xs500000000\" -> 1", "_exchg_2axes@8 0 5 -> 1",
                    "_memcmd_form3@24 \"V5\" 5 0 0 -> 1"},
                   StoreAndReadBack(5)));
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

TEST_F(ToolTest, BaudRateAndResponseDelayAreWrittenStoredAndReadBack) {
  Install();
  {
    auto run = Start();
    HWND axisWindow = Search(*run, 0);
    ASSERT_NE(axisWindow, nullptr);
    SendMessageW(Control(axisWindow, kComboBaud), CB_SETCURSEL, 6, 0);  // 57600 bps
    test::Click(Control(axisWindow, kSetBaud));
    EXPECT_EQ(WaitForCalls("_write_svmem@12", 5),
              Then({"_write_svmem@12 0 9 19 -> 1"}, StoreAndReadBack(0)));
    EXPECT_EQ(Text(Control(axisWindow, kComboBaud)), L"57600 bps");

    test::SetText(Control(axisWindow, kTextRtim), L"20");
    test::Click(Control(axisWindow, kSetRtim));
    EXPECT_EQ(WaitForCalls("_write_svmem@12 0 12", 5),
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
  const std::vector<std::string> calls = CallsFrom("_write_svmem@12");
  EXPECT_EQ(calls, (std::vector<std::string>{"_write_svmem@12 0 9 4 -> 0"}));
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
  folder_.CopyFromBuild(L"quorvel.exe");
  ProgramRun run(folder_.File(L"quorvel.exe"), L"", working.Path());
  ASSERT_TRUE(run.Started());
  const test::MessageBoxContent box = CloseMessageBox(run);
  EXPECT_NE(box.text.find(folder_.File(L"ZVNTCOM.DLL")), std::wstring::npos) << box.text.size();
  EXPECT_EQ(box.caption, L"Quorvel");
  EXPECT_EQ(run.WaitForExit(), 2u);
}

}  // namespace
}  // namespace quorvel
