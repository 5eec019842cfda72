// End to end: the real quorvel.exe against a bus library that misbehaves, one fault at a time:
// strange results, strange set-up states, strange axes tables, outputs left as they were, slow
// calls and calls that crash. The stand-in library is told the fault in its config file; what
// the program sent is read from its call log.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "common/case_name.h"
#include "console/json_text.h"
#include "program_folder.h"
#include "startup/last_chance_win32.h"
#include "windows/control_ids.h"

namespace quorvel {
namespace {

using namespace control_id;
using test::Control;
using test::PrintTo;
using Calls = std::vector<std::string>;
using Boxes = std::vector<std::wstring>;

constexpr const wchar_t* kFailure = L"Failed in communication on current setting.";
constexpr const wchar_t* kSingleAxis =
    L"Make sure that connected amplifier and/or motor is only one.";
constexpr int kCom1 = 0;
constexpr int kCom2 = 1;
constexpr int kCom3 = 2;
constexpr int kCom4 = 3;

std::wstring Fault(const wchar_t* code) { return std::wstring(L"(") + code + L")\n"; }

Calls Then(Calls first, const Calls& rest) {
  first.insert(first.end(), rest.begin(), rest.end());
  return first;
}

// What follows every successful "Q1" of the search: the read-back of both settings.
Calls QueryAndReadBack(int axis) {
  const std::string a = std::to_string(axis);
  return {"_memcmd_form1@24 \"Q1\" " + a + " 0 0 -> 1", "_read_svmem@12 " + a + " 9 -> 1",
          "_read_svmem@12 " + a + " 12 -> 1"};
}

// A search on COM1 as it goes when nothing is wrong, from the reopen on.
Calls GoodSearchOfAxis0(const std::string& reopenResult = "1", const std::string& firstAxes = "1",
                        const std::string& secondAxes = "1") {
  return Then({"_reopen_zvnt@0 -> " + reopenResult, "_get_axes@4 -> " + firstAxes,
               "_get_axes@4 -> " + secondAxes},
              Then(QueryAndReadBack(0), QueryAndReadBack(0)));
}

// What every change ends with after its write: "V5", the reload and the read-back.
Calls StoreAndReadBack(int axis) {
  const std::string a = std::to_string(axis);
  return {"_memcmd_form3@24 \"V5\" " + a + " 0 0 -> 1", "_load_param@4 " + a + " -> 1",
          "_read_svmem@12 " + a + " 9 -> 1", "_read_svmem@12 " + a + " 12 -> 1"};
}

// What follows a renumbering's exchange when the axis takes it: the first "V5", the second one
// with the reload and read-back, and "Q1" under the new number.
Calls StoredUnderTheNewNumber(int axis, const std::string& firstStore = "1") {
  const std::string a = std::to_string(axis);
  return Then(
      Then({"_memcmd_form3@24 \"V5\" " + a + " 0 0 -> " + firstStore}, StoreAndReadBack(axis)),
      {"_memcmd_form1@24 \"Q1\" " + a + " 0 0 -> 1"});
}

Calls Renumbering(int from, int to, const std::string& command = "1",
                  const std::string& exchange = "1") {
  const std::string f = std::to_string(from);
  const std::string t = std::to_string(to);
  char digit[2] = {"0123456789ABCDEF"[to], '\0'};
  return {"_cmd_unform@20 " + f + " 1 \"xs" + digit + "00000000\" -> " + command,
          "_exchg_2axes@8 " + f + " " + t + " -> " + exchange};
}

// One run of the program against a misbehaving library, and the steps a user takes in it.
// Every step waits until the program is idle again and returns the calls it made.
class Session {
 public:
  explicit Session(const std::string& config)
      : folder_("setup 2 passes\n" + config), run_(folder_.Start()) {
    EXPECT_TRUE(run_->Started());
  }

  test::ProgramRun& Run() { return *run_; }
  HWND ComSet() const { return comSet_; }
  const test::ProgramFolder& Folder() const { return folder_; }
  HWND AxisWindow() const { return axisWindow_; }

  // Set on the port; the boxes the search ends in, in order; then the reset.
  Calls FailedSearch(int port, const Boxes& boxes) {
    const size_t mark = folder_.Log().Calls().size();
    StartSearch(port);
    EndFailedSearch(boxes);
    return CallsSince(mark);
  }

  void StartSearch(int port) {
    comSet_ = test::PressSet(*run_, port);
    EXPECT_NE(comSet_, nullptr);
  }

  void EndFailedSearch(const Boxes& boxes, DWORD timeoutMs = test::kUiTimeoutMs) {
    CloseBoxes(boxes, timeoutMs);
    EXPECT_TRUE(test::WaitUntilShown(Control(comSet_, kCmdOK))) << "the reset";
    EXPECT_TRUE(run_->NoMessageBox());
  }

  // Set on the port, and the axis window opens without a box.
  Calls GoodSearch(int port) {
    const size_t mark = folder_.Log().Calls().size();
    axisWindow_ = test::Search(*run_, port);
    EXPECT_NE(axisWindow_, nullptr);
    Settle(axisWindow_);
    EXPECT_TRUE(run_->NoMessageBox());
    return CallsSince(mark);
  }

  // A click on a button of the axis window, the boxes it shows, and what it sent.
  Calls Click(int buttonId, const Boxes& boxes = {}) {
    return Command(MAKEWPARAM(buttonId, BN_CLICKED), Control(axisWindow_, buttonId), boxes);
  }

  // The user picks an entry of ComboCAxis.
  Calls PickAxis(int index, const Boxes& boxes = {}) {
    HWND combo = Control(axisWindow_, kComboCAxis);
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    return Command(MAKEWPARAM(kComboCAxis, CBN_SELCHANGE), combo, boxes);
  }

  Calls Renumber(const wchar_t* newNumber, const Boxes& boxes = {}) {
    test::SetText(Control(axisWindow_, kComboNAxis), newNumber);
    return Click(kSetAxis, boxes);
  }

  std::vector<std::wstring> AxisEntries() const {
    return test::ComboEntries(Control(axisWindow_, kComboCAxis));
  }
  std::wstring ControlText(int id) const { return test::Text(Control(axisWindow_, id)); }

  // Every log line, polls and notes included, from the `mark`-th line on.
  Calls LogSince(size_t mark) const {
    const Calls lines = folder_.Log().Lines();
    return {lines.begin() + static_cast<std::ptrdiff_t>(std::min(mark, lines.size())), lines.end()};
  }

  Calls CallsSince(size_t mark) const {
    const Calls calls = folder_.Log().Calls();
    return {calls.begin() + static_cast<std::ptrdiff_t>(std::min(mark, calls.size())), calls.end()};
  }

 private:
  // Sent, not posted, so that it runs before the next sent message: once a sent message behind
  // it is answered, the handler has returned or is showing a box.
  Calls Command(WPARAM command, HWND control, const Boxes& boxes) {
    const size_t mark = folder_.Log().Calls().size();
    SendNotifyMessageW(axisWindow_, WM_COMMAND, command, reinterpret_cast<LPARAM>(control));
    CloseBoxes(boxes);
    Settle(axisWindow_);
    EXPECT_TRUE(run_->NoMessageBox());
    return CallsSince(mark);
  }

  void CloseBoxes(const Boxes& boxes, DWORD timeoutMs = test::kUiTimeoutMs) {
    for (const std::wstring& expected : boxes) {
      const test::MessageBoxContent box = test::CloseMessageBox(*run_, timeoutMs);
      EXPECT_EQ(box.text, expected);
    }
  }

  // Returns once the window's thread is back in a message loop.
  static void Settle(HWND window) {
    DWORD_PTR result = 0;
    SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, test::ScaledTimeout(test::kUiTimeoutMs),
                        &result);
  }

  test::ProgramFolder folder_;
  std::unique_ptr<test::ProgramRun> run_;
  HWND comSet_ = nullptr;
  HWND axisWindow_ = nullptr;
};

// Axis 0 renumbered to 5, back to 0 and to 5 again; the renumbering command and the exchange
// answer as given (1 where none is given), and each renumbering goes on as if they had said 1.
void RenumberThreeTimes(Session& s, std::vector<std::string> commandResults,
                        std::vector<std::string> exchangeResults) {
  commandResults.resize(3, "1");
  exchangeResults.resize(3, "1");
  s.GoodSearch(kCom1);
  const int numbers[] = {0, 5, 0, 5};
  for (size_t i = 0; i < 3; ++i) {
    const int to = numbers[i + 1];
    const std::wstring target = std::to_wstring(to);
    EXPECT_EQ(s.Renumber(target.c_str()),
              Then(Renumbering(numbers[i], to, commandResults[i], exchangeResults[i]),
                   StoredUnderTheNewNumber(to)));
    EXPECT_EQ(s.ControlText(kComboCAxis), target);
  }
}

// Results other than 0 and 1 from every export in turn. Where the program tests a result for 1,
// such a result is a refusal and nothing after it is sent but the close; where it does not look
// at a result (the reopen, the close, the renumbering command, the exchange and the first "V5"
// of a renumbering), a strange result changes nothing.
struct StrangeResultCase {
  const char* name;
  const char* config;
  std::function<void(Session&)> steps;
  bool endsWithExit = false;
};

class StrangeResult : public ::testing::TestWithParam<StrangeResultCase> {};

TEST_P(StrangeResult, IsARefusalWhereTheResultIsTestedAndChangesNothingElsewhere) {
  Session session(GetParam().config);
  GetParam().steps(session);
  if (!GetParam().endsWithExit) {
    EXPECT_EQ(session.Run().WaitForExit(0), static_cast<DWORD>(STILL_ACTIVE));
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryExport, StrangeResult,
    ::testing::Values(
        StrangeResultCase{
            "ReopenIsNotExamined",
            "result _reopen_zvnt@0 2 call 1\nresult _reopen_zvnt@0 -1 call 2\n"
            "result _reopen_zvnt@0 0x7FFFFFFF call 3\n",
            [](Session& s) {
              // COM3 is connected but no axis answers there.
              const Calls noAxis = {"_get_axes@4 -> 1", "_close_zvnt_brk@0 -> 1"};
              EXPECT_EQ(s.FailedSearch(kCom3, {kFailure}), Then({"_reopen_zvnt@0 -> 2"}, noAxis));
              EXPECT_EQ(s.FailedSearch(kCom3, {kFailure}), Then({"_reopen_zvnt@0 -> -1"}, noAxis));
              EXPECT_EQ(s.GoodSearch(kCom1), GoodSearchOfAxis0("2147483647"));
            }},
        StrangeResultCase{
            "InitIsNotYetDone",
            "log-polls all\nresult _init_zvnt_config@24 2 call 2\n"
            "result _init_zvnt_config@24 -1 call 5\nresult _init_zvnt_config@24 0x7FFFFFFF call "
            "8\n",
            [](Session& s) {
              // The pass that would have ended the set-up answers strangely: the program polls
              // on, and ends only at the next 1.
              for (const char* value : {"2", "-1", "2147483647"}) {
                const size_t mark = s.Folder().Log().Lines().size();
                s.FailedSearch(kCom3, {kFailure});
                const std::string init = "_init_zvnt_config@24 \"COM3\" 20 3 0 0 -> ";
                EXPECT_EQ(s.LogSince(mark),
                          (Calls{"_reopen_zvnt@0 -> 1", init + "0", "_get_zvnt_state@0 -> 3",
                                 init + value + " injected was=1", "_get_zvnt_state@0 -> 4",
                                 init + "1", "_get_zvnt_state@0 -> 4",
                                 "_get_axes@4 -> 1 axes=", "_close_zvnt_brk@0 -> 1"}))
                    << value;
              }
            }},
        StrangeResultCase{
            "StateIsNeitherConnectedNorEnded",
            "log-polls all\nresult _get_zvnt_state@0 2 call 1\n"
            "result _get_zvnt_state@0 -1 call 3\nresult _get_zvnt_state@0 -1 call 4\n"
            "result _get_zvnt_state@0 0x7FFFFFFF call 5\n"
            "result _get_zvnt_state@0 0x7FFFFFFF call 6\n",
            [](Session& s) {
              const std::string init = "_init_zvnt_config@24 \"COM1\" 20 3 0 0 -> ";
              // 2 ends the set-up without a connection; the state asked afterwards is not 4.
              size_t mark = s.Folder().Log().Lines().size();
              s.FailedSearch(kCom1, {kFailure});
              EXPECT_EQ(
                  s.LogSince(mark),
                  (Calls{"_reopen_zvnt@0 -> 1", init + "0", "_get_zvnt_state@0 -> 2 injected was=3",
                         "_get_zvnt_state@0 -> 3", "_close_zvnt_brk@0 -> 1"}));
              // Any other value is not 4 either: the axes are never asked for.
              for (const char* value : {"-1", "2147483647"}) {
                mark = s.Folder().Log().Lines().size();
                s.FailedSearch(kCom1, {kFailure});
                EXPECT_EQ(s.LogSince(mark),
                          (Calls{"_reopen_zvnt@0 -> 1", init + "0",
                                 "_get_zvnt_state@0 -> " + std::string(value) + " injected was=3",
                                 init + "1",
                                 "_get_zvnt_state@0 -> " + std::string(value) + " injected was=4",
                                 "_close_zvnt_brk@0 -> 1"}))
                    << value;
              }
            }},
        StrangeResultCase{"GetAxesIsNotExamined",
                          "result _get_axes@4 0x7FFFFFFF call 1\nresult _get_axes@4 2 call 2\n"
                          "result _get_axes@4 -1 call 3\n",
                          [](Session& s) {
                            EXPECT_EQ(s.FailedSearch(kCom3, {kFailure}),
                                      (Calls{"_reopen_zvnt@0 -> 1", "_get_axes@4 -> 2147483647",
                                             "_close_zvnt_brk@0 -> 1"}));
                            EXPECT_EQ(s.GoodSearch(kCom1), GoodSearchOfAxis0("1", "2", "-1"));
                          }},
        StrangeResultCase{"CloseIsNotExamined",
                          "result _close_zvnt_brk@0 2 call 1\n"
                          "result _close_zvnt_brk@0 -1 call 2\n"
                          "result _close_zvnt_brk@0 0x7FFFFFFF call 3\n",
                          [](Session& s) {
                            const Calls noAxis = {"_reopen_zvnt@0 -> 1", "_get_axes@4 -> 1"};
                            EXPECT_EQ(s.FailedSearch(kCom3, {kFailure}),
                                      Then(noAxis, {"_close_zvnt_brk@0 -> 2"}));
                            EXPECT_EQ(s.FailedSearch(kCom3, {kFailure}),
                                      Then(noAxis, {"_close_zvnt_brk@0 -> -1"}));
                            EXPECT_EQ(s.GoodSearch(kCom1), GoodSearchOfAxis0());
                            test::Click(Control(s.AxisWindow(), kCmdExit));
                            EXPECT_EQ(s.Run().WaitForExit(), 0u);
                            // Exit closes the connection once.
                            EXPECT_EQ(s.Folder().Log().CallsFrom("_close_zvnt_brk@0 -> 2147483647"),
                                      (Calls{"_close_zvnt_brk@0 -> 2147483647"}));
                          },
                          true},
        StrangeResultCase{
            "QueryIsRefused",
            "result _memcmd_form1@24 2 call 1\nresult _memcmd_form1@24 2 call 2\n"
            "result _memcmd_form1@24 -1 call 3\nresult _memcmd_form1@24 -1 call 4\n"
            "result _memcmd_form1@24 0x7FFFFFFF call 7\n",
            [](Session& s) {
              for (const char* value : {"2", "-1"}) {
                const std::string query = "_memcmd_form1@24 \"Q1\" 0 0 0 -> " + std::string(value);
                EXPECT_EQ(s.FailedSearch(kCom1, {Fault(L"#0301"), kFailure}),
                          (Calls{"_reopen_zvnt@0 -> 1", "_get_axes@4 -> 1", "_get_axes@4 -> 1",
                                 query, query, "_close_zvnt_brk@0 -> 1"}))
                    << value;
              }
              EXPECT_EQ(s.GoodSearch(kCom1), GoodSearchOfAxis0());
              EXPECT_EQ(s.PickAxis(0, {Fault(L"#0301")}),
                        (Calls{"_memcmd_form1@24 \"Q1\" 0 0 0 -> 2147483647"}));
            }},
        StrangeResultCase{
            "StoreIsRefusedExceptTheFirstOfARenumbering",
            "result _memcmd_form3@24 2 call 1\nresult _memcmd_form3@24 -1 call 2\n"
            "result _memcmd_form3@24 0x7FFFFFFF call 3\n"
            "result _memcmd_form3@24 2 call 6\n",
            [](Session& s) {
              s.GoodSearch(kCom1);
              EXPECT_EQ(
                  s.Click(kSetBaud, {Fault(L"#0211")}),
                  (Calls{"_write_svmem@12 0 9 4 -> 1", "_memcmd_form3@24 \"V5\" 0 0 0 -> 2"}));
              EXPECT_EQ(
                  s.Click(kSetRtim, {Fault(L"#0221")}),
                  (Calls{"_write_svmem@12 0 12 255 -> 1", "_memcmd_form3@24 \"V5\" 0 0 0 -> -1"}));
              EXPECT_EQ(s.Renumber(L"5"),
                        Then(Renumbering(0, 5), StoredUnderTheNewNumber(5, "2147483647")));
              EXPECT_EQ(s.Renumber(L"0", {Fault(L"#0201")}),
                        Then(Renumbering(5, 0), {"_memcmd_form3@24 \"V5\" 0 0 0 -> 1",
                                                 "_memcmd_form3@24 \"V5\" 0 0 0 -> 2"}));
              EXPECT_EQ(s.ControlText(kComboCAxis), L"0");
            }},
        StrangeResultCase{
            "ReadIsRefused",
            "result _read_svmem@12 2 call 1\nresult _read_svmem@12 2 call 2\n"
            "result _read_svmem@12 -1 call 7\nresult _read_svmem@12 0x7FFFFFFF call 9\n",
            [](Session& s) {
              EXPECT_EQ(s.FailedSearch(kCom1, {kFailure, kFailure}),
                        (Calls{"_reopen_zvnt@0 -> 1", "_get_axes@4 -> 1", "_get_axes@4 -> 1",
                               "_memcmd_form1@24 \"Q1\" 0 0 0 -> 1", "_read_svmem@12 0 9 -> 2",
                               "_memcmd_form1@24 \"Q1\" 0 0 0 -> 1", "_read_svmem@12 0 9 -> 2",
                               "_close_zvnt_brk@0 -> 1"}));
              EXPECT_EQ(s.GoodSearch(kCom1), GoodSearchOfAxis0());
              EXPECT_EQ(s.Click(kSetBaud, {kFailure}),
                        (Calls{"_write_svmem@12 0 9 4 -> 1", "_memcmd_form3@24 \"V5\" 0 0 0 -> 1",
                               "_load_param@4 0 -> 1", "_read_svmem@12 0 9 -> -1"}));
              EXPECT_EQ(s.Click(kSetRtim, {kFailure}),
                        (Calls{"_write_svmem@12 0 12 255 -> 1",
                               "_memcmd_form3@24 \"V5\" 0 0 0 -> 1", "_load_param@4 0 -> 1",
                               "_read_svmem@12 0 9 -> 1", "_read_svmem@12 0 12 -> 2147483647"}));
            }},
        StrangeResultCase{"WriteIsRefused",
                          "result _write_svmem@12 2 call 1\nresult _write_svmem@12 -1 call 2\n"
                          "result _write_svmem@12 0x7FFFFFFF call 3\n",
                          [](Session& s) {
                            s.GoodSearch(kCom1);
                            EXPECT_EQ(s.Click(kSetBaud, {Fault(L"#0213")}),
                                      (Calls{"_write_svmem@12 0 9 4 -> 2"}));
                            EXPECT_EQ(s.Click(kSetRtim, {Fault(L"#0222")}),
                                      (Calls{"_write_svmem@12 0 12 255 -> -1"}));
                            EXPECT_EQ(s.Click(kSetBaud, {Fault(L"#0213")}),
                                      (Calls{"_write_svmem@12 0 9 4 -> 2147483647"}));
                          }},
        StrangeResultCase{
            "LoadIsRefused",
            "result _load_param@4 2 call 1\nresult _load_param@4 -1 call 2\n"
            "result _load_param@4 0x7FFFFFFF call 3\n",
            [](Session& s) {
              s.GoodSearch(kCom1);
              EXPECT_EQ(s.Click(kSetBaud, {kFailure}),
                        (Calls{"_write_svmem@12 0 9 4 -> 1", "_memcmd_form3@24 \"V5\" 0 0 0 -> 1",
                               "_load_param@4 0 -> 2"}));
              EXPECT_EQ(s.Click(kSetRtim, {kFailure}),
                        (Calls{"_write_svmem@12 0 12 255 -> 1",
                               "_memcmd_form3@24 \"V5\" 0 0 0 -> 1", "_load_param@4 0 -> -1"}));
              EXPECT_EQ(s.Renumber(L"5", {kFailure}),
                        Then(Renumbering(0, 5), {"_memcmd_form3@24 \"V5\" 5 0 0 -> 1",
                                                 "_memcmd_form3@24 \"V5\" 5 0 0 -> 1",
                                                 "_load_param@4 5 -> 2147483647"}));
            }},
        StrangeResultCase{"RenumberingCommandIsNotExamined",
                          "result _cmd_unform@20 2 call 1\nresult _cmd_unform@20 -1 call 2\n"
                          "result _cmd_unform@20 0x7FFFFFFF call 3\n",
                          [](Session& s) {
                            RenumberThreeTimes(s, {"2", "-1", "2147483647"}, {});
                          }},
        StrangeResultCase{"ExchangeIsNotExamined",
                          "result _exchg_2axes@8 2 call 1\nresult _exchg_2axes@8 -1 call 2\n"
                          "result _exchg_2axes@8 0x7FFFFFFF call 3\n",
                          [](Session& s) {
                            RenumberThreeTimes(s, {}, {"2", "-1", "2147483647"});
                          }}),
    test::CaseName{});

// Set-ups that never end the way the program waits for: the search gives up at its time bound
// (30 s, the program's own; it has no shorter one for tests) with the failure box, and sends
// nothing but the close after it. The runs wait side by side.
TEST(SetUpThatNeverEnds, EndsAtTheSearchBoundWithTheFailureBox) {
  struct Case {
    const char* name;
    const char* config;
    int port;
  };
  // COM4 has no bus: its set-up ends with state 2, which the library does not report.
  const Case cases[] = {
      {"state 3 forever", "result _get_zvnt_state@0 3\n", kCom4},
      {"state -1", "result _get_zvnt_state@0 -1\n", kCom4},
      {"state 99", "result _get_zvnt_state@0 99\n", kCom4},
      {"set-up answers 2, never 1", "result _init_zvnt_config@24 2\n", kCom1},
  };
  std::vector<std::unique_ptr<Session>> sessions;
  for (const Case& c : cases) {
    sessions.push_back(std::make_unique<Session>(c.config));
  }
  const ULONGLONG start = GetTickCount64();
  for (size_t i = 0; i < sessions.size(); ++i) {
    sessions[i]->StartSearch(cases[i].port);
  }
  for (size_t i = 0; i < sessions.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    sessions[i]->EndFailedSearch({kFailure}, 90000);
    std::printf("[ figure   ] %s: failure box after %.1f s\n", cases[i].name,
                static_cast<double>(GetTickCount64() - start) / 1000.0);
    EXPECT_EQ(sessions[i]->CallsSince(0), (Calls{"_reopen_zvnt@0 -> 1", "_close_zvnt_brk@0 -> 1"}));
  }
}

// _get_axes@4 fills entries other than 0 and -1, or only some of them. The search counts an
// axis only where its entry is 0; the set-up window lists every entry that is not -1. Both
// tables start at -1, so an entry the library leaves alone is no axis. Renumbering stays
// guarded by the number of listed axes.
struct AxesTableCase {
  const char* name;
  const char* config;
  int port;
  std::vector<std::wstring> listed;  // empty: the search fails
};

class StrangeAxesTable : public ::testing::TestWithParam<AxesTableCase> {};

TEST_P(StrangeAxesTable, IsListedAsItComesAndRenumberingStaysGuarded) {
  const AxesTableCase& c = GetParam();
  Session session(c.config);
  if (c.listed.empty()) {
    EXPECT_EQ(session.FailedSearch(c.port, {kFailure}),
              (Calls{"_reopen_zvnt@0 -> 1", "_get_axes@4 -> 1", "_close_zvnt_brk@0 -> 1"}));
  } else {
    session.GoodSearch(c.port);
    ASSERT_NE(session.AxisWindow(), nullptr);
    EXPECT_EQ(session.AxisEntries(), c.listed);
    EXPECT_EQ(session.ControlText(kComboCAxis), c.listed.front());
    if (c.listed.size() > 1) {
      EXPECT_EQ(session.Renumber(L"5", {kSingleAxis}), Calls{});
    }
  }
  EXPECT_EQ(session.Run().WaitForExit(0), static_cast<DWORD>(STILL_ACTIVE));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StrangeAxesTable,
    ::testing::Values(
        AxesTableCase{"EntriesOtherThanZeroAndMinusOneAreListed",
                      "axes-entry 5 1\naxes-entry 9 15\naxes-entry F -32768\n",
                      kCom1,
                      {L"0", L"5", L"9", L"F"}},
        AxesTableCase{"AnAxisWhoseEntryIsNotZeroIsNotFound", "axes-entry 0 15\n", kCom1, {}},
        AxesTableCase{"AnAxisWhoseEntryIsMinus32768IsNotFound", "axes-entry 0 -32768\n", kCom1, {}},
        AxesTableCase{// Axes 3 and A answer; only entries 0 to 3 are filled, so only 3 is listed.
                      "APartlyFilledTable",
                      "axes-fill 4\n",
                      kCom2,
                      {L"3"}},
        AxesTableCase{"AnUntouchedTableReadsAsNoAxis", "untouched _get_axes@4\n", kCom1, {}}),
    test::CaseName{});

// Calls that report success but leave their output as it was. The read-back shows what the
// program's own variable held before the read (0: "115200 bps" and " 0"); the outputs of the
// query, the store and the renumbering command are not used.
TEST(UntouchedOutput, AReadThatLeavesItsOutputReadsBackAsZero) {
  Session session("axis COM1 0 9=19 12=20\nuntouched _read_svmem@12\n");
  EXPECT_EQ(session.GoodSearch(kCom1), GoodSearchOfAxis0());
  EXPECT_EQ(session.ControlText(kComboBaud), L"115200 bps");
  EXPECT_EQ(session.ControlText(kTextRtim), L" 0");
}

TEST(UntouchedOutput, QueriesStoresAndRenumberingsThatLeaveTheirOutputChangeNothing) {
  Session session(
      "untouched _memcmd_form1@24\nuntouched _memcmd_form3@24\nuntouched _cmd_unform@20\n");
  EXPECT_EQ(session.GoodSearch(kCom1), GoodSearchOfAxis0());
  EXPECT_EQ(session.Renumber(L"5"), Then(Renumbering(0, 5), StoredUnderTheNewNumber(5)));
  EXPECT_EQ(session.Click(kSetRtim), Then({"_write_svmem@12 5 12 255 -> 1"}, StoreAndReadBack(5)));
}

// Probes a window of the program from two threads of the test: how long it takes to repaint
// after it is invalidated, and how long to answer a message.
class Responsiveness {
 public:
  explicit Responsiveness(HWND window)
      : window_(window), painter_([this] { ProbeRepaint(); }), pinger_([this] { ProbeAnswer(); }) {}
  ~Responsiveness() { Stop(); }
  Responsiveness(const Responsiveness&) = delete;
  Responsiveness& operator=(const Responsiveness&) = delete;

  void Stop() {
    stop_ = true;
    for (std::thread* thread : {&painter_, &pinger_}) {
      if (thread->joinable()) {
        thread->join();
      }
    }
  }
  int Repaints() const { return repaints_; }
  ULONGLONG LongestWithoutRepaintMs() const { return longestRepaint_; }
  ULONGLONG LongestWithoutAnswerMs() const { return longestAnswer_; }

 private:
  void ProbeRepaint() {
    while (!stop_ && IsWindow(window_)) {
      const ULONGLONG start = GetTickCount64();
      InvalidateRect(window_, nullptr, FALSE);
      while (!stop_ && IsWindow(window_) && GetUpdateRect(window_, nullptr, FALSE)) {
        Sleep(2);
      }
      if (!stop_) {
        longestRepaint_ = std::max<ULONGLONG>(longestRepaint_, GetTickCount64() - start);
        ++repaints_;
      }
      Sleep(20);
    }
  }

  void ProbeAnswer() {
    while (!stop_ && IsWindow(window_)) {
      const ULONGLONG start = GetTickCount64();
      DWORD_PTR result = 0;
      if (SendMessageTimeoutW(window_, WM_NULL, 0, 0, SMTO_NORMAL, 20000, &result) == 0) {
        break;
      }
      longestAnswer_ = std::max<ULONGLONG>(longestAnswer_, GetTickCount64() - start);
      Sleep(20);
    }
  }

  HWND window_;
  std::atomic<bool> stop_{false};
  std::atomic<int> repaints_{0};
  std::atomic<ULONGLONG> longestRepaint_{0};
  std::atomic<ULONGLONG> longestAnswer_{0};
  std::thread painter_;
  std::thread pinger_;
};

// Every call takes 300 ms: the search still ends, and the windows repaint between the calls,
// also in the middle of an operation that makes several; messages from other threads are
// answered between the polling passes of the search and between operations. The figures are
// printed; what is checked is that the windows repainted while the calls went on.
TEST(SlowLibrary, TheSearchEndsAndTheWindowsRepaintBetweenTheCalls) {
  Session session("delay 300 ms\nsetup 2000 ms\n");
  session.StartSearch(kCom1);
  ASSERT_NE(session.ComSet(), nullptr);
  Responsiveness comSet(session.ComSet());
  HWND axisWindow = session.Run().WaitForWindow(kQuorvel1Class, 60000);
  const int repaintsDuringSearch = comSet.Repaints();
  comSet.Stop();
  if (axisWindow == nullptr) {
    // What the program showed instead, and what it had sent.
    HWND box = session.Run().WaitForMessageBox(0);
    ADD_FAILURE() << "a box: " << (box != nullptr ? ToUtf8(test::ReadMessageBox(box).text) : "none")
                  << "; the calls: " << ::testing::PrintToString(session.CallsSince(0));
  }
  ASSERT_NE(axisWindow, nullptr) << "the search ended";
  EXPECT_GE(repaintsDuringSearch, 2);
  std::printf(
      "[ figure   ] search, 300 ms per call: %d repaints; longest without repaint %llu ms, "
      "without answer %llu ms\n",
      repaintsDuringSearch, comSet.LongestWithoutRepaintMs(), comSet.LongestWithoutAnswerMs());

  // The change makes five calls; until the last of them has begun, the handler is running.
  Responsiveness axis(axisWindow);
  SendMessageW(Control(axisWindow, kComboBaud), CB_SETCURSEL, 6, 0);
  const size_t mark = session.CallsSince(0).size();
  Sleep(test::ScaledTimeout(100));
  const int repaintsBefore = axis.Repaints();
  test::Click(Control(axisWindow, kSetBaud));
  const Calls change = Then({"_write_svmem@12 0 9 19 -> 1"}, StoreAndReadBack(0));
  EXPECT_EQ(session.Folder().Log().WaitForCalls("_write_svmem@12", change.size()), change);
  const int repaintsDuringChange = axis.Repaints() - repaintsBefore;
  // Once the change has ended, nothing more is sent and no box comes.
  EXPECT_TRUE(test::StaysFalse(
      [&] {
        return session.CallsSince(mark).size() > change.size() || !session.Run().NoMessageBox();
      },
      500));
  axis.Stop();
  EXPECT_EQ(session.CallsSince(mark), change);
  EXPECT_TRUE(session.Run().NoMessageBox());
  EXPECT_GE(repaintsDuringChange, 2);
  std::printf(
      "[ figure   ] baud-rate change, 300 ms per call: %d repaints during its calls; "
      "longest without repaint %llu ms, without answer %llu ms\n",
      repaintsDuringChange, axis.LongestWithoutRepaintMs(), axis.LongestWithoutAnswerMs());
}

TEST(SlowLibrary, StopEndsASearchPromptly) {
  Session session("delay 300 ms\nsetup 30000 ms\n");
  session.StartSearch(kCom1);
  ASSERT_NE(session.ComSet(), nullptr);
  ASSERT_TRUE(test::WaitUntilShown(Control(session.ComSet(), kFrame1)));
  // Well into the search: the library has been asked to set the bus up.
  ASSERT_TRUE(session.Folder().Log().WaitForLine("_init_zvnt_config@24"));
  const ULONGLONG start = GetTickCount64();
  test::PressKey(Control(session.ComSet(), kCmbPort), VK_ESCAPE);
  EXPECT_EQ(session.Run().WaitForExit(), 0u);
  std::printf(
      "[ figure   ] Stop during a search, 300 ms per call: the program ended after %llu ms\n",
      GetTickCount64() - start);
  const Calls calls = session.CallsSince(0);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "_get_axes@4 -> 1"), 0);
  EXPECT_EQ(calls.back(), "_close_zvnt_brk@0 -> 1");
}

// A call raises an exception inside the library, of any kind a library may let out: a box names
// the export and the exception and says the bus library failed; the library's close is tried
// unless the close itself crashed; the program ends with its own exit code instead of vanishing.
struct CrashCase {
  const char* name;
  const char* exportName;
  std::function<void(Session&)> reach;  // the steps that make the crashing call
  bool closedAfter;
};

// As the stand-in raises it, and the codes the box may name for it (a C++ exception's code
// depends on the compiler that built the library).
struct ExceptionKind {
  const char* name;
  const char* config;  // after "as" in a crash line
  std::vector<std::wstring> codes;
};

using CrashKindCase = std::tuple<CrashCase, ExceptionKind>;

class CrashingLibrary : public ::testing::TestWithParam<CrashKindCase> {};

void SearchCom1(Session& s) { s.StartSearch(kCom1); }
void SetBaud(Session& s) {
  s.GoodSearch(kCom1);
  test::Click(Control(s.AxisWindow(), kSetBaud));
}
void RenumberTo5(Session& s) {
  s.GoodSearch(kCom1);
  test::SetText(Control(s.AxisWindow(), kComboNAxis), L"5");
  test::Click(Control(s.AxisWindow(), kSetAxis));
}

bool IsCrash(const std::string& line) { return line.find(" -> crash") != std::string::npos; }

TEST_P(CrashingLibrary, ShowsABoxNamingTheExportClosesTheBusAndEndsWithItsExitCode) {
  const auto& [c, kind] = GetParam();
  Session session(std::string("crash ") + c.exportName + " call " +
                  (std::string(c.exportName) == "_get_axes@4" ? "2" : "1") + " as " + kind.config +
                  "\n");
  c.reach(session);
  const test::MessageBoxContent box = test::CloseMessageBox(session.Run());
  const std::wstring name(c.exportName, c.exportName + std::strlen(c.exportName));
  EXPECT_NE(box.text.find(name), std::wstring::npos) << box.text.size();
  EXPECT_NE(box.text.find(L"bus library failed"), std::wstring::npos);
  EXPECT_TRUE(std::any_of(kind.codes.begin(), kind.codes.end(), [&box](const std::wstring& code) {
    return box.text.find(code) != std::wstring::npos;
  })) << ToUtf8(box.text);
  EXPECT_EQ(box.caption, L"Quorvel");
  EXPECT_EQ(session.Run().WaitForExit(), kExitBusLibraryFailed);

  const Calls log = session.Folder().Log().Lines();
  const auto crash = std::find_if(log.begin(), log.end(), IsCrash);
  ASSERT_NE(crash, log.end());
  EXPECT_EQ(crash->rfind(c.exportName, 0), 0u) << *crash;
  EXPECT_EQ(Calls(crash + 1, log.end()), c.closedAfter ? Calls{"_close_zvnt_brk@0 -> 1"} : Calls{});
}

INSTANTIATE_TEST_SUITE_P(
    EveryExport, CrashingLibrary,
    ::testing::Combine(
        ::testing::Values(CrashCase{"Reopen", "_reopen_zvnt@0", SearchCom1, true},
                          CrashCase{"Init", "_init_zvnt_config@24", SearchCom1, true},
                          CrashCase{"State", "_get_zvnt_state@0", SearchCom1, true},
                          CrashCase{"SecondGetAxes", "_get_axes@4", SearchCom1, true},
                          CrashCase{"Query", "_memcmd_form1@24", SearchCom1, true},
                          CrashCase{"Read", "_read_svmem@12", SearchCom1, true},
                          CrashCase{"Write", "_write_svmem@12", SetBaud, true},
                          CrashCase{"Store", "_memcmd_form3@24", SetBaud, true},
                          CrashCase{"Load", "_load_param@4", SetBaud, true},
                          CrashCase{"RenumberingCommand", "_cmd_unform@20", RenumberTo5, true},
                          CrashCase{"Exchange", "_exchg_2axes@8", RenumberTo5, true},
                          CrashCase{"Close", "_close_zvnt_brk@0",
                                    [](Session& s) {
                                      s.GoodSearch(kCom1);
                                      test::Click(Control(s.AxisWindow(), kCmdExit));
                                    },
                                    false}),
        ::testing::Values(ExceptionKind{"AccessViolation", "access-violation", {L"0xC0000005"}},
                          ExceptionKind{"CppException",
                                        "cpp-exception",
                                        {L"0x20474343", L"0xE06D7363"}},
                          ExceptionKind{"Breakpoint", "breakpoint", {L"0x80000003"}},
                          ExceptionKind{"StackOverflow", "stack-overflow", {L"0xC00000FD"}})),
    [](const ::testing::TestParamInfo<CrashKindCase>& row) {
      return std::string(std::get<0>(row.param).name) + std::get<1>(row.param).name;
    });

// After a crash in a change, the close crashes too: still one box, and 4.
TEST(CrashingLibraryOnTheWayOut, ASecondCrashInTheCloseGivesOneBoxAndFour) {
  Session session("crash _write_svmem@12\ncrash _close_zvnt_brk@0\n");
  SetBaud(session);
  const test::MessageBoxContent box = test::CloseMessageBox(session.Run());
  EXPECT_NE(box.text.find(L"_write_svmem@12"), std::wstring::npos) << ToUtf8(box.text);
  EXPECT_EQ(session.Run().WaitForExit(), kExitBusLibraryFailed);
  const Calls log = session.Folder().Log().Lines();
  EXPECT_EQ(std::count_if(log.begin(), log.end(), IsCrash), 2) << ::testing::PrintToString(log);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back().rfind("_close_zvnt_brk@0", 0), 0u) << log.back();
}

}  // namespace
}  // namespace quorvel
