/*
 * Drives ComSet, the window that chooses a port and searches it for axes, through a
 * test::WindowRig whose fakes replace the bus library, the port list, the message boxes, the event
 * pump and the other windows. A typical test loads the window, picks a port, scripts what the bus
 * will answer and calls OnOK, which runs the whole search before it returns. Whatever has to
 * happen during the search is therefore scheduled beforehand, by dispatch count with pump.At or
 * through a fake's callback. Library calls, window changes, boxes and port opens share one
 * journal, r.bus.calls, so the tests pin their order as well as their presence.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/case_name.h"
#include "unit/fakes/window_rig.h"

namespace quorvel {
namespace {

using test::AxesAnswering;
using test::AxesTable;
using test::Journal;
using test::kFailureBox;
using test::Life;
using test::PrintTo;
using test::WithEntry;

std::vector<std::wstring> Texts(const std::vector<PortEntry>& entries) {
  std::vector<std::wstring> texts;
  for (const PortEntry& entry : entries) {
    texts.push_back(entry.text);
  }
  return texts;
}

// These nine entries are listed whether or not the PC has the ports, so they are the whole list
// while no port above 9 is present.
const std::vector<std::wstring> kPorts{L"1", L"2", L"3", L"4", L"5", L"6", L"7", L"8", L"9"};

// Puts the captions in one fixed order so that a single comparison covers them. The expected list
// in ExpectFreshWindow follows the same order, so a new caption has to go into both at the same
// place.
std::vector<std::wstring> Fields(const ComSetCaptions& c) {
  return {c.window, c.fraSelect, c.cmdOK, c.cmdCAN, c.lblMsg0, c.lblMsg1, c.label3};
}

class ComSetTest : public ::testing::Test {
 protected:
  // The window as the user leaves it before clicking: a port other than the first chosen.
  void LoadAndChoosePort(int index) {
    // Loading selects entry 0 again, so the choice has to come after it or it would be lost.
    r.comSet.OnLoad();
    r.comSetView.selectedPort = index;
  }

  // Holds for the first load and also after a failed search, which has to leave the window as a
  // load does. It expects exactly kPorts, so it suits only tests without present ports above 9.
  void ExpectFreshWindow() {
    const test::FakeComSetView& v = r.comSetView;
    EXPECT_EQ(v.normalFont, r.shared.FontNormal);
    EXPECT_EQ(v.boldFont, r.shared.FontBold);
    EXPECT_EQ(Texts(v.portEntries), kPorts);
    EXPECT_EQ(v.selectedPort, 0);
    EXPECT_FALSE(v.busyVisible);
    EXPECT_TRUE(v.buttonsVisible);
    EXPECT_EQ(Fields(v.captions), (std::vector<std::wstring>{
                                      L"Set up Communication", L"Port", L"Set", L"Stop",
                                      L"Wait for a while.", L"Searching for Axis number.",
                                      L"Select the Port number that connect with the Zarvi-NET."}));
  }

  // One axis answering the search, with its settings in memory.
  void OneAxisOnTheBus(int axis, std::vector<AxesTable> tables = {}) {
    // Without tables, a single one naming this axis answers both the search's get_axes and the
    // later one. Tables passed in must make this axis the first one listed at the second ask,
    // since only its memory is filled here. Code 19 is 0x13, the row of 57600 bps.
    r.bus.axesTables = tables.empty() ? std::vector<AxesTable>{AxesAnswering({axis})} : tables;
    r.bus.memory[axis] = {{kAddressBaudCode, 19}, {kAddressResponseDelay, 20}};
  }

  test::WindowRig r;
};

TEST_F(ComSetTest, LoadShowsThePortChoice) {
  r.comSet.OnLoad();
  ExpectFreshWindow();
  // The journal also records window loads, so an empty one shows that neither the bus nor the axis
  // window was touched.
  EXPECT_TRUE(r.bus.calls.empty());
}

TEST_F(ComSetTest, ResizeHidesTheBusyPanelAndCentresOnlyANormalWindow) {
  for (const bool normal : {true, false}) {
    // Set by hand, with no search running, so that the hiding can be seen.
    r.comSetView.busyVisible = true;
    r.comSetView.moves.clear();
    r.comSetView.normalState = normal;
    r.comSet.OnResize();
    EXPECT_FALSE(r.comSetView.busyVisible);
    // Half of the free width and a third of the free height, in whole numbers: 1065 / 2 is 532 and
    // 508 / 3 is 169. A window that is not in its normal state must not be moved at all.
    const auto expected =
        normal ? std::vector<std::pair<int, int>>{{(1366 - 301) / 2, (768 - 260) / 3}}
               : std::vector<std::pair<int, int>>{};
    EXPECT_EQ(r.comSetView.moves, expected) << "normal " << normal;
  }
}

TEST_F(ComSetTest, ResizeAndActivationDuringASearchKeepTheBusyPanel) {
  LoadAndChoosePort(0);
  r.bus.initReadyAt = 0;
  r.bus.states = {2};
  std::vector<bool> busyAfter;
  // Both handlers hide the panel or leave it alone depending on whether a search runs, so they are
  // called from inside OnOK's own event dispatch.
  r.pump.At(1, [&] {
    r.comSet.OnResize();
    busyAfter.push_back(r.comSetView.busyVisible);
    r.comSet.OnActivate();
    busyAfter.push_back(r.comSetView.busyVisible);
  });
  r.comSet.OnOK();
  EXPECT_EQ(busyAfter, (std::vector<bool>{true, true}));
  // The resize still centres the window during a search; only the hiding is held back. The
  // activation moves nothing.
  EXPECT_EQ(r.comSetView.moves.size(), 1U);
}

struct PortCase {
  int index;
  const wchar_t* name;
};

// gtest finds this overload by the argument's namespace and names the entry in its output instead
// of dumping the struct's bytes.
void PrintTo(const PortCase& c, std::ostream* out) { *out << "entry " << c.index; }

class ComSetPortTest : public ComSetTest, public ::testing::WithParamInterface<PortCase> {};

TEST_P(ComSetPortTest, ChosenEntryNamesThePortTheSearchOpens) {
  LoadAndChoosePort(GetParam().index);
  r.bus.initReadyAt = 0;
  r.bus.states = {2};
  r.comSet.OnOK();
  EXPECT_EQ(r.shared.PortName, GetParam().name);
  ASSERT_FALSE(r.bus.initCalls.empty());
  // The shared name is wide while the library gets a narrow one, so both are checked. PortForIndex
  // then has to give the same port without any window.
  EXPECT_EQ(r.bus.initCalls[0].port, test::Narrow(GetParam().name));
  EXPECT_EQ(PortForIndex(GetParam().index).WideName(), GetParam().name);
}

// Entry 8 is the last of the nine. -1, with nothing selected, and 9, one past the end, both fall
// back to COM1.
INSTANTIATE_TEST_SUITE_P(Cases, ComSetPortTest,
                         ::testing::Values(PortCase{0, L"COM1"}, PortCase{1, L"COM2"},
                                           PortCase{4, L"COM5"}, PortCase{8, L"COM9"},
                                           PortCase{-1, L"COM1"}, PortCase{9, L"COM1"}));

// USB adapters get COM10 and up: such ports follow the nine, named by their own number, while the
// nine keep their place whether the PC has them or not.
TEST_F(ComSetTest, PresentPortsAboveNineFollowTheNineAndNameThePortTheSearchOpens) {
  // Port 3 is already among the nine, so it gains a name but no second entry. The other five are
  // added, which makes 14 entries.
  r.ports.present = {
      {3, L"USB Serial Port"}, {12, L"USB Serial Port"}, {40, L""},
      {107, L"Hub"},           {200, L"USB 串行端口"},   {255, L"USB シリアル ポート"}};
  r.comSet.OnLoad();
  r.comSet.OnPortListNeeded();
  const std::vector<PortEntry>& entries = r.comSetView.portEntries;
  EXPECT_EQ(Texts(entries),
            (std::vector<std::wstring>{L"1", L"2", L"3", L"4", L"5", L"6", L"7", L"8", L"9", L"12",
                                       L"40", L"107", L"200", L"255"}));
  ASSERT_EQ(entries.size(), 14u);
  EXPECT_EQ(entries[2], (PortEntry{L"3", L"USB Serial Port"}));
  EXPECT_EQ(entries[3], (PortEntry{L"4", L""}));
  EXPECT_EQ(entries[10], (PortEntry{L"40", L""}));
  EXPECT_EQ(entries[12], (PortEntry{L"200", L"USB 串行端口"}));
  EXPECT_EQ(entries[13], (PortEntry{L"255", L"USB シリアル ポート"}));
  EXPECT_EQ(r.comSetView.selectedPort, 0);

  // From index 9 on, the position no longer gives the number: 9 is COM12 and 11 is COM107. Index
  // 14 is one past the end and falls back to COM1.
  const std::pair<int, const wchar_t*> picks[] = {{9, L"COM12"},   {11, L"COM107"}, {12, L"COM200"},
                                                  {13, L"COM255"}, {2, L"COM3"},    {14, L"COM1"}};
  for (const auto& [index, port] : picks) {
    r.comSetView.selectedPort = index;
    // Each pass ends in a failed search, which lists the same ports again, so the indexes stay
    // valid. The recorded calls are cleared so that initCalls[0] belongs to this pass.
    r.bus.initCalls.clear();
    r.bus.initReadyAt = 0;
    r.bus.states = {2};
    r.comSet.OnOK();
    EXPECT_EQ(r.shared.PortName, port);
    ASSERT_FALSE(r.bus.initCalls.empty());
    EXPECT_EQ(r.bus.initCalls[0].port, test::Narrow(port));
    r.boxes.shown.clear();
  }
}

// The first load lists the ports alone, as the closed list shows them; the devices' names are
// read once, after the first paint or when the list opens, into the entries already shown.
TEST_F(ComSetTest, TheNamesFollowTheFirstLoadOnceAndTheResetListsThemAtOnce) {
  r.ports.present = {{3, L"USB Serial Port"}, {12, L"Adapter"}, {40, L""}};
  r.comSet.OnLoad();
  EXPECT_EQ(r.ports.namedReads, 0);
  EXPECT_EQ(r.comSetView.portEntries,
            (std::vector<PortEntry>{{L"1", L""}, {L"2", L""}, {L"3", L""}, {L"4", L""},
                                    {L"5", L""}, {L"6", L""}, {L"7", L""}, {L"8", L""},
                                    {L"9", L""}, {L"12", L""}, {L"40", L""}}));

  // Chosen before the names come; a port plugged in meanwhile waits for the next load.
  r.comSetView.selectedPort = 9;
  // Port 20 sorts between 12 and 40. Names matched by position would put "Late" on the entry of
  // port 40, so this shows that they are matched by port number.
  r.ports.present = {{3, L"USB Serial Port"}, {12, L"Adapter"}, {20, L"Late"}, {40, L""}};
  r.comSet.OnPortListNeeded();
  EXPECT_EQ(r.ports.namedReads, 1);
  EXPECT_EQ(r.comSetView.portEntries,
            (std::vector<PortEntry>{{L"1", L""}, {L"2", L""}, {L"3", L"USB Serial Port"},
                                    {L"4", L""}, {L"5", L""}, {L"6", L""}, {L"7", L""},
                                    {L"8", L""}, {L"9", L""}, {L"12", L"Adapter"}, {L"40", L""}}));
  EXPECT_EQ(r.comSetView.selectedPort, 9);
  // The list can be opened many times; asking again must not read the devices again, so the count
  // stays at 1.
  r.comSet.OnPortListNeeded();
  EXPECT_EQ(r.ports.namedReads, 1);

  r.bus.initReadyAt = 0;
  r.bus.states = {2};
  r.comSet.OnOK();
  // The reset reads the ports together with their names in one go, so no further OnPortListNeeded
  // is called here. The list now has the nine plus 12, 20 and 40.
  EXPECT_EQ(r.ports.namedReads, 2);
  const std::vector<PortEntry>& reset = r.comSetView.portEntries;
  ASSERT_EQ(reset.size(), 12u);
  EXPECT_EQ(reset[9], (PortEntry{L"12", L"Adapter"}));
  EXPECT_EQ(reset[10], (PortEntry{L"20", L"Late"}));
}

// The list offers what --port and the library take: no port a system could not name.
TEST_F(ComSetTest, PortsAboveCom255AreNotOffered) {
  // 255 is the highest number offered, so the list is the nine plus that one.
  r.ports.present = {{255, L"Last"}, {256, L"Beyond"}, {1000, L""}};
  r.comSet.OnLoad();
  EXPECT_EQ(Texts(r.comSetView.portEntries).back(), L"255");
  EXPECT_EQ(r.comSetView.portEntries.size(), 10u);
}

struct EntryTextCase {
  const char* name;
  PortEntry entry;
  std::wstring text;
};

class PortEntryTextTest : public ::testing::TestWithParam<EntryTextCase> {};

// The tab belongs to the device name: an entry without a device is the bare number, with no tab
// left at its end.
TEST_P(PortEntryTextTest, HoldsTheNumberThenTheDeviceAfterATab) {
  EXPECT_EQ(PortEntryText(GetParam().entry), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PortEntryTextTest,
    ::testing::Values(EntryTextCase{"NoDevice", {L"4", L""}, L"4"},
                      EntryTextCase{"Latin", {L"3", L"USB Serial Port"}, L"3\tUSB Serial Port"},
                      EntryTextCase{
                          "ChineseOnCom255", {L"255", L"USB 串行端口"}, L"255\tUSB 串行端口"}),
    test::CaseName());

// The reset after a failed search loads the window again: an adapter plugged in meanwhile is
// listed, and the first entry is chosen again.
TEST_F(ComSetTest, TheResetListsThePortsPresentNow) {
  r.comSet.OnLoad();
  EXPECT_EQ(r.comSetView.portEntries.size(), 9u);
  r.ports.present = {{11, L"USB Serial Port"}};
  // A choice other than the first, so that the return to entry 0 can be seen.
  r.comSetView.selectedPort = 4;
  r.bus.initReadyAt = 0;
  r.bus.states = {2};
  r.comSet.OnOK();
  EXPECT_EQ(Texts(r.comSetView.portEntries).back(), L"11");
  EXPECT_EQ(r.comSetView.selectedPort, 0);
}

TEST_F(ComSetTest, OKShowsTheBusyPanelWhileSearching) {
  LoadAndChoosePort(2);
  r.bus.initReadyAt = 0;
  r.bus.states = {2};
  std::vector<std::pair<bool, bool>> busyAndButtons;
  r.pump.At(1, [&] {
    busyAndButtons.emplace_back(r.comSetView.busyVisible, r.comSetView.buttonsVisible);
  });
  r.comSet.OnOK();
  // Comparing the whole list also proves that the scheduled callback ran, and ran once; without it
  // the list would be empty.
  EXPECT_EQ(busyAndButtons, (std::vector<std::pair<bool, bool>>{{true, false}}));
}

// What the set-up window shows comes from the last table, while the first only has to hold some
// axis for the search to go on. A row with one table uses it for both asks.
struct FoundCase {
  const char* name;
  std::vector<AxesTable> tables;  // the search's, then the set-up window's
  std::vector<std::wstring> listed;
  int16_t axisCount;
  int queried;
};

class ComSetFoundTest : public ComSetTest, public ::testing::WithParamInterface<FoundCase> {};

TEST_P(ComSetFoundTest, ListsTheAxesQueriesTheFirstAndSwitchesWindows) {
  const FoundCase& c = GetParam();
  LoadAndChoosePort(0);
  OneAxisOnTheBus(c.queried, c.tables);

  r.comSet.OnOK();

  const std::string q = std::to_string(c.queried);
  // The query and its two reads come twice. A failure in the first round shows its box and lets
  // the second round run; a failure in the second ends the search, as the rows of ComSetFailTest
  // show. The axis window is shown before this one is hidden, so there is no moment without a
  // window.
  EXPECT_EQ(
      r.bus.calls,
      (Journal{"reopen_zvnt", "get_axes", "LoadQuorvel1", "get_axes", "memcmd_form1 Q1 " + q,
               "read_svmem " + q + " 9", "read_svmem " + q + " 12", "memcmd_form1 Q1 " + q,
               "read_svmem " + q + " 9", "read_svmem " + q + " 12", "ShowQuorvel1", "HideComSet"}));
  EXPECT_TRUE(r.boxes.shown.empty());
  const test::FakeQuorvel1View& axisView = r.host.quorvel1View;
  EXPECT_EQ(axisView.cAxisEntries, c.listed);
  EXPECT_EQ(axisView.cAxisText, c.listed.front());
  EXPECT_EQ(r.shared.AxisCount, c.axisCount);
  EXPECT_EQ(r.host.quorvel1->CurrentAxis(), c.queried);
  EXPECT_EQ(axisView.baudText, L"57600 bps");
  EXPECT_EQ(axisView.rtimText, L" 20");
  // Success hides this window but does not unload it.
  EXPECT_EQ(r.host.comSetLife, Life::Open);
}

// In the last row the search finds axis 2, but the second table has entry 4 set to 1 beside axis
// 12. The list is then 4 and C, and axis 4 is the one queried, so nothing is carried over from the
// first table.
INSTANTIATE_TEST_SUITE_P(
    Cases, ComSetFoundTest,
    ::testing::Values(
        FoundCase{"OneAxis", {AxesAnswering({0})}, {L"0"}, 1, 0},
        FoundCase{"Axes3And10", {AxesAnswering({3}), AxesAnswering({3, 10})}, {L"3", L"A"}, 2, 3},
        FoundCase{"AxisF", {AxesAnswering({15})}, {L"F"}, 1, 15},
        FoundCase{"EveryEntryButMinusOneListed",
                  {AxesAnswering({2}), WithEntry(AxesAnswering({12}), 4, 1)},
                  {L"4", L"C"},
                  2,
                  4}),
    test::CaseName());

struct FailCase {
  const char* name;
  std::vector<int32_t> states;
  std::vector<AxesTable> tables;
  // Each pair is the start of a journal entry and which of its occurrences to refuse: 2 refuses
  // the second alone, 0 refuses every one.
  std::vector<std::pair<const char*, int>> refused;
  Journal calls;  // up to the failure box
  std::vector<MessageBoxSpec> boxes;
  std::wstring reason;  // the line under the port list afterwards
  // Whether the port is opened to tell why (only once the library has let it go), and what that
  // finds.
  bool opened = false;
  // Left at its default, the look at the port finds nothing wrong with it, and the reason stays
  // with the bus, as in "No bus on COM6."
  PortCheck check = {};
  int looks = 1;  // how often the port is opened: again while it is in use, for a while
};

class ComSetFailTest : public ComSetTest, public ::testing::WithParamInterface<FailCase> {};

TEST_P(ComSetFailTest, TellsTheUserClosesTheBusAndStartsAgain) {
  const FailCase& c = GetParam();
  LoadAndChoosePort(5);
  OneAxisOnTheBus(3, c.tables);
  r.bus.states = c.states;
  for (const auto& [prefix, occurrence] : c.refused) {
    r.bus.Refuse(prefix, occurrence);
  }

  // One result serves every look, which is how PortInUse gets the same answer 21 times.
  r.ports.opens = {c.check};
  // An old reason is planted so that a search that forgot to replace it would be noticed.
  r.comSetView.searchReason = L"from the search before";
  if (c.states == std::vector<int32_t>{0}) {
    r.bus.initReadyAt = 0;  // never ready: the search runs into its bound
  }

  r.comSet.OnOK();

  Journal expected = c.calls;
  // The order matters: the box is closed first, then the library lets the port go, and only then
  // is the port opened to learn the reason. An open before close_zvnt_brk could find the port held
  // by the program itself.
  expected.insert(expected.end(), {"box Abnormal comm.", "close_zvnt_brk"});
  if (c.opened) {
    expected.insert(expected.end(), static_cast<size_t>(c.looks), "try_open COM6");
  }
  EXPECT_EQ(r.bus.calls, expected);
  EXPECT_EQ(r.boxes.shown, c.boxes);
  EXPECT_EQ(r.comSetView.searchReason, c.reason);
  ExpectFreshWindow();
  EXPECT_EQ(r.host.comSetLife, Life::Open);
}

// The two journals are how far a search gets before a later step fails: kListed ends with the
// second ask for axes, kSelected with the second query of axis 3.
const Journal kListed{"reopen_zvnt", "get_axes", "LoadQuorvel1", "get_axes"};
const Journal kSelected{"reopen_zvnt",     "get_axes",          "LoadQuorvel1",
                        "get_axes",        "memcmd_form1 Q1 3", "read_svmem 3 9",
                        "read_svmem 3 12", "memcmd_form1 Q1 3"};

// State 2 ends the search at the first poll, before the axis window is built, while state 0 keeps
// it waiting, so LoadQuorvel1 appears in SearchBoundReached. State 4 lets it go on to get_axes;
// the bus has then answered, so the reason is already known and the port is not opened. A second
// get_axes that is refused gives the same reason as one that finds no axis.
INSTANTIATE_TEST_SUITE_P(
    Cases, ComSetFailTest,
    ::testing::Values(
        FailCase{"NoConnection", {2}, {}, {}, {"reopen_zvnt"}, {kFailureBox}, L"No bus on COM6.",
                 true},
        FailCase{"NoSuchPort", {2}, {}, {}, {"reopen_zvnt"}, {kFailureBox}, L"No COM6 here.", true,
                 {PortAccess::Missing, 2, {}}},
        // Looked at every 50 ms for a second: at 0, 50, ... 1000 ms.
        FailCase{"PortInUse", {2}, {}, {}, {"reopen_zvnt"}, {kFailureBox}, L"COM6 in use.", true,
                 {PortAccess::InUse, 5, {}}, 21},
        FailCase{"SearchBoundReached", {0}, {}, {}, {"reopen_zvnt", "LoadQuorvel1"}, {kFailureBox},
                 L"COM6 still setting up after 30 s.", true},
        FailCase{"PortFailsOtherwise", {2}, {}, {}, {"reopen_zvnt"}, {kFailureBox},
                 L"COM6 error 31: A device attached to the system is not functioning.", true,
                 {PortAccess::Failed, 31, L"A device attached to the system is not functioning"}},
        FailCase{"NoAxisAnswers",
                 {4},
                 {AxesAnswering({})},
                 {},
                 {"reopen_zvnt", "get_axes"},
                 {kFailureBox}, L"No axis on COM6."},
        FailCase{"SecondAskFindsNone",
                 {4},
                 {AxesAnswering({3}), AxesAnswering({})},
                 {},
                 kListed,
                 {kFailureBox}, L"No axis on COM6."},
        FailCase{"SecondAskFillsNothing", {4}, {}, {{"get_axes", 2}}, kListed, {kFailureBox}, L"No axis on COM6."},
        FailCase{"EveryQueryRefused",
                 {4},
                 {},
                 {{"memcmd_form1 Q1", 0}},
                 {"reopen_zvnt", "get_axes", "LoadQuorvel1", "get_axes", "memcmd_form1 Q1 3",
                  "box Abnormal comm.", "memcmd_form1 Q1 3"},
                 {test::Fault(L"#0301"), kFailureBox}, L"Axis 3 on COM6 refused Q1 (#0301)."},
        FailCase{"OwnQueryRefused", {4}, {}, {{"memcmd_form1 Q1", 2}}, kSelected, {kFailureBox},
                 L"Axis 3 on COM6 refused Q1 (#0301)."},
        FailCase{"OwnReadBackRefused",
                 {4},
                 {},
                 {{"read_svmem 3 12", 2}},
                 {"reopen_zvnt", "get_axes", "LoadQuorvel1", "get_axes", "memcmd_form1 Q1 3",
                  "read_svmem 3 9", "read_svmem 3 12", "memcmd_form1 Q1 3", "read_svmem 3 9",
                  "read_svmem 3 12"},
                 {kFailureBox}, L"Axis 3 on COM6 not read."},
        FailCase{"EveryReadRefused",
                 {4},
                 {},
                 {{"read_svmem", 0}},
                 {"reopen_zvnt", "get_axes", "LoadQuorvel1", "get_axes", "memcmd_form1 Q1 3",
                  "read_svmem 3 9", "box Abnormal comm.", "memcmd_form1 Q1 3", "read_svmem 3 9"},
                 {kFailureBox, kFailureBox}, L"Axis 3 on COM6 not read."}),
    test::CaseName());

TEST_F(ComSetTest, AnAxisWindowThatCannotBeCreatedEndsInTheFailureBox) {
  LoadAndChoosePort(0);
  OneAxisOnTheBus(0);
  r.host.failLoad = true;

  r.comSet.OnOK();

  // The attempt to load is recorded although it fails, and the second get_axes never comes because
  // there is no window to fill.
  EXPECT_EQ(r.bus.calls, (Journal{"reopen_zvnt", "get_axes", "LoadQuorvel1", "box Abnormal comm.",
                                  "close_zvnt_brk"}));
  EXPECT_EQ(r.boxes.shown, std::vector<MessageBoxSpec>{kFailureBox});
  EXPECT_EQ(r.comSetView.searchReason, L"No axis window for COM1.");
  ExpectFreshWindow();
  EXPECT_EQ(r.host.quorvel1Life, Life::NotLoaded);
}

// An open that takes seconds (a Bluetooth port connecting first) is waited for between short
// waits for input, each followed by the window's events.
TEST_F(ComSetTest, TheWindowAnswersWhileThePortIsLookedAt) {
  LoadAndChoosePort(5);
  r.bus.states = {2};
  r.ports.clock = &r.pump.now;
  r.ports.openTakesMs = 2000;
  int dispatchesBefore = 0;
  // Notes the dispatch count when the open begins, so that the search's own dispatches are left
  // out. The open takes 2000 ms and each wait 10 ms, which makes 200.
  r.ports.whileOpening = [&] { dispatchesBefore = r.pump.dispatches; };

  r.comSet.OnOK();

  EXPECT_EQ(r.pump.dispatches - dispatchesBefore, 200);
  EXPECT_EQ(r.pump.lastWaitMs, 10u);
  EXPECT_EQ(r.comSetView.searchReason, L"No bus on COM6.");
}

TEST_F(ComSetTest, AnOpenThatDoesNotComeBackIsGivenUpAndSaidSo) {
  LoadAndChoosePort(5);
  r.bus.states = {2};
  r.ports.clock = &r.pump.now;
  // Far longer than the 3 s the look is allowed, so OnOK has to return while the open is still
  // outstanding.
  r.ports.openTakesMs = 60000;
  r.comSet.OnOK();
  EXPECT_EQ(r.comSetView.searchReason, L"COM6 silent for 3 s.");
}

// Stop or the close box while the port is looked at: the window goes once the look has ended.
TEST_F(ComSetTest, StopDuringTheLookAtThePortUnloadsTheWindowAfterIt) {
  LoadAndChoosePort(5);
  r.bus.states = {2};
  r.ports.clock = &r.pump.now;
  r.ports.openTakesMs = 500;
  // The dispatch number at which the open starts is not known beforehand, so Stop is scheduled
  // from within the open, for the next dispatch.
  r.ports.whileOpening = [&] { r.pump.At(r.pump.dispatches + 1, [&] { r.comSet.OnCAN(); }); };

  r.comSet.OnOK();

  // UnloadComSet comes last because the failed search has closed the bus already; a second
  // close_zvnt_brk would follow it. No reason is written either, as the window is going away.
  EXPECT_EQ(r.bus.calls.back(), "UnloadComSet");
  EXPECT_EQ(std::count(r.bus.calls.begin(), r.bus.calls.end(), "try_open COM6"), 1);
  EXPECT_EQ(r.host.comSetLife, Life::Gone);
  EXPECT_EQ(r.comSetView.searchReason, L"");
}

// Set pressed while the port is looked at (its button is back by then): the search runs again
// once the look has ended, on the port selected then, and the press is not lost. Stop pressed
// too wins.
TEST_F(ComSetTest, SetDuringTheLookAtThePortSearchesAgainAfterIt) {
  LoadAndChoosePort(5);
  r.ports.clock = &r.pump.now;
  r.ports.openTakesMs = 500;
  // The second case runs on the window the first has left: it ends in the window's removal.
  for (const bool alsoStop : {false, true}) {
    SCOPED_TRACE(alsoStop ? "Set, then Stop" : "Set");
    r.comSetView.selectedPort = 5;
    // One result for each of the two searches.
    r.bus.states = {2, 2};
    // The journal grows over both cases, so each counts from where it began. An offset is kept
    // rather than an iterator, which a growing vector would invalidate.
    const auto mark = static_cast<std::ptrdiff_t>(r.bus.calls.size());
    bool pressed = false;
    r.ports.whileOpening = [&] {
      // The second search looks at its port too and comes here again. Without this guard it would
      // press Set each time and the searches would never end.
      if (pressed) {
        return;
      }
      pressed = true;
      r.pump.At(r.pump.dispatches + 1, [&] {
        // The choice changes before the press, so the repeated search has to take COM3 and not the
        // COM6 of the search still being finished.
        r.comSetView.selectedPort = 2;
        r.comSet.OnOK();
        if (alsoStop) {
          r.comSet.OnCAN();
        }
      });
    };

    r.comSet.OnOK();

    const auto count = [&](const std::string& call) {
      return std::count(r.bus.calls.begin() + mark, r.bus.calls.end(), call);
    };
    if (alsoStop) {
      // Stop outweighs the pending Set: no second search starts, and the window is unloaded.
      EXPECT_EQ(count("reopen_zvnt"), 1);
      EXPECT_EQ(r.host.comSetLife, Life::Gone);
    } else {
      EXPECT_EQ(count("reopen_zvnt"), 2);
      EXPECT_EQ(count("try_open COM6"), 1);
      EXPECT_EQ(count("try_open COM3"), 1);
      EXPECT_EQ(r.comSetView.searchReason, L"No bus on COM3.");
    }
  }
}

// The adapter pulled out during the search: the port has gone from the system's list.
TEST_F(ComSetTest, AnAdapterPulledOutDuringTheSearchIsNoPort) {
  r.ports.present = {{6, L"USB Serial Port"}};
  LoadAndChoosePort(5);
  r.bus.states = {2};
  // If the port were opened it would be reported as in use and looked at again for a second. The
  // changed list settles the matter first, so there is no open at all. Being unlisted is not
  // enough for that: ComSetFailTest lists no ports and the port is still opened.
  r.ports.access = PortAccess::InUse;
  // Listed at the search's start (the second read), gone from the reset after it on.
  r.ports.removedAtRead = 3;

  r.comSet.OnOK();

  EXPECT_EQ(r.comSetView.searchReason, L"No COM6 here.");
  EXPECT_EQ(std::count(r.bus.calls.begin(), r.bus.calls.end(), "try_open COM6"), 0);
}

TEST_F(ComSetTest, CancelUnloadsTheWindowAndClosesTheBus) {
  r.comSet.OnLoad();
  r.comSet.OnCAN();
  // The window is unloaded before the bus is closed, and the close is sent although no search has
  // opened anything.
  EXPECT_EQ(r.bus.calls, (Journal{"UnloadComSet", "close_zvnt_brk"}));
  EXPECT_EQ(r.host.comSetLife, Life::Gone);
  EXPECT_EQ(r.host.quorvel1Life, Life::NotLoaded);
}

TEST_F(ComSetTest, StopAfterAFailedSearchDoesNotCloseTheBusAgain) {
  LoadAndChoosePort(0);
  r.bus.initReadyAt = 0;
  r.bus.states = {2};
  r.comSet.OnOK();
  r.comSet.OnCAN();
  // close_zvnt_brk appears once, from the failed search; the later Stop finds the bus closed and
  // only unloads the window.
  EXPECT_EQ(r.bus.calls, (Journal{"reopen_zvnt", "box Abnormal comm.", "close_zvnt_brk",
                                  "try_open COM1", "UnloadComSet"}));
}

TEST_F(ComSetTest, UnloadTakesTheLoadedAxisWindowAlong) {
  r.host.LoadQuorvel1();
  // Drops the entry of the load above, so that the journal holds the unloading alone. The axis
  // window goes last, after the bus is closed.
  r.bus.calls.clear();
  r.comSet.OnCAN();
  EXPECT_EQ(r.bus.calls, (Journal{"UnloadComSet", "close_zvnt_brk", "UnloadQuorvel1"}));
  EXPECT_EQ(r.host.comSetLife, Life::Gone);
  EXPECT_EQ(r.host.quorvel1Life, Life::Gone);
}

struct StopCase {
  const char* name;
  // A pointer to the handler, so that the Stop button and the close box run through the same test.
  void (ComSet::*handler)();
  int atDispatch;
  int initReadyAt;
  Journal calls;
  Life axisWindowAfter;  // built while the search waited, then unloaded with the set-up window
};

class ComSetStopTest : public ComSetTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(ComSetStopTest, StopDuringTheSearchUnloadsWhenTheSearchReturns) {
  const StopCase& c = GetParam();
  LoadAndChoosePort(0);
  OneAxisOnTheBus(0);
  r.bus.initReadyAt = c.initReadyAt;
  // The bus is still setting up at the first poll. Whether it ever becomes ready is up to
  // initReadyAt, where 0 means never.
  r.bus.states = {0, kZvntStateConnected};
  std::vector<Life> lifeAtStop;
  // The window's life is noted right after the handler returns, still inside the search, to show
  // that the request was only remembered.
  r.pump.At(c.atDispatch, [&] {
    (r.comSet.*c.handler)();
    lifeAtStop.push_back(r.host.comSetLife);
  });

  r.comSet.OnOK();

  // Nothing may be torn down under the running search.
  EXPECT_EQ(lifeAtStop, std::vector<Life>{Life::Open});
  EXPECT_EQ(r.bus.calls, c.calls);
  // A search the user stopped is not reported as a failure.
  EXPECT_TRUE(r.boxes.shown.empty());
  EXPECT_EQ(r.host.comSetLife, Life::Gone);
  EXPECT_EQ(r.host.quorvel1Life, c.axisWindowAfter);
}

// The dispatch decides how much there is to undo. At 1 nothing is opened yet, at 2 the bus is
// opened but the axis window not yet built, and at 3 that window exists and is unloaded as well.
// The two rows at dispatch 3 differ in readiness alone: a bus ready at the second poll has been
// asked for its axes once before the stop takes effect.
INSTANTIATE_TEST_SUITE_P(
    Cases, ComSetStopTest,
    ::testing::Values(StopCase{"CancelBeforeOpening",
                               &ComSet::OnCAN,
                               1,
                               0,
                               {"UnloadComSet", "close_zvnt_brk"},
                               Life::NotLoaded},
                      StopCase{"CancelWhilePolling",
                               &ComSet::OnCAN,
                               3,
                               0,
                               {"reopen_zvnt", "LoadQuorvel1", "UnloadComSet", "close_zvnt_brk",
                                "UnloadQuorvel1"},
                               Life::Gone},
                      StopCase{"CloseBoxWhilePolling",
                               &ComSet::OnCloseRequest,
                               2,
                               0,
                               {"reopen_zvnt", "UnloadComSet", "close_zvnt_brk"},
                               Life::NotLoaded},
                      StopCase{"CancelAsTheResultShows",
                               &ComSet::OnCAN,
                               3,
                               2,
                               {"reopen_zvnt", "LoadQuorvel1", "get_axes", "UnloadComSet",
                                "close_zvnt_brk", "UnloadQuorvel1"},
                               Life::Gone}),
    test::CaseName());

// Closing a box activates the window again; the panel must not go before the handler ends.
TEST(ComSetBusyPanel, StaysWhileTheSetHandlerReports) {
  struct Seen {
    bool busy, buttons;
    // Comparing the two vectors of Seen needs this operator.
    bool operator==(const Seen&) const = default;
  };
  for (const char* refused : {"memcmd_form1 Q1", "read_svmem"}) {
    test::WindowRig rig;
    rig.comSet.OnLoad();
    rig.bus.axesTables = {AxesAnswering({3})};
    // Without an occurrence both rounds are refused, so two boxes appear, and each has to find the
    // panel still up.
    rig.bus.Refuse(refused);
    std::vector<Seen> seen;
    rig.boxes.whileShown = [&] {
      // The state is recorded before the window is activated and resized. The second record is
      // therefore the one that shows whether the first box's events took the panel away.
      seen.push_back({rig.comSetView.busyVisible, rig.comSetView.buttonsVisible});
      rig.comSet.OnActivate();
      rig.comSet.OnResize();
    };

    rig.comSet.OnOK();

    EXPECT_EQ(seen, (std::vector<Seen>{{true, false}, {true, false}})) << refused;
    EXPECT_FALSE(rig.comSetView.busyVisible) << refused;
    EXPECT_TRUE(rig.comSetView.buttonsVisible) << refused;
    EXPECT_FALSE(rig.comSet.Busy()) << refused;
  }
}

TEST_F(ComSetTest, SecondOKWhileSearchingDoesNothing) {
  LoadAndChoosePort(1);
  OneAxisOnTheBus(0);
  r.bus.initReadyAt = 2;
  r.bus.states = {0, kZvntStateConnected};
  // Unlike a Set during the look at the port, a press during the search itself is dropped. Two
  // polls and a single reopen_zvnt show that no second search ran, neither inside the first nor
  // after it.
  r.pump.At(2, [&] { r.comSet.OnOK(); });

  r.comSet.OnOK();

  EXPECT_EQ(r.bus.initCalls.size(), 2U);
  EXPECT_EQ(r.bus.calls,
            (Journal{"reopen_zvnt", "LoadQuorvel1", "get_axes", "get_axes", "memcmd_form1 Q1 0",
                     "read_svmem 0 9", "read_svmem 0 12", "memcmd_form1 Q1 0", "read_svmem 0 9",
                     "read_svmem 0 12", "ShowQuorvel1", "HideComSet"}));
}

// Success then only fills the window and shows it.
TEST_F(ComSetTest, TheAxisWindowIsBuiltWhileTheLibrarySetsUpTheBus) {
  LoadAndChoosePort(0);
  OneAxisOnTheBus(0);
  // Three polls without a result leave several dispatches in which the building can be watched.
  r.bus.initReadyAt = 4;
  r.bus.states = {0, 0, 0, kZvntStateConnected};
  std::vector<std::pair<size_t, Life>> loadedAt;  // polls so far, axis window
  for (int dispatch = 2; dispatch <= 4; ++dispatch) {
    r.pump.At(dispatch,
              [&] { loadedAt.emplace_back(r.bus.initCalls.size(), r.host.quorvel1Life); });
  }

  r.comSet.OnOK();

  // After one poll the window is not there yet, and after the second it is, well before the
  // connection at the fourth. A bus that answers at once never gets that far and has the window
  // loaded after get_axes instead.
  EXPECT_EQ(loadedAt, (std::vector<std::pair<size_t, Life>>{
                          {1, Life::NotLoaded}, {2, Life::Open}, {3, Life::Open}}));
  EXPECT_EQ(r.bus.calls,
            (Journal{"reopen_zvnt", "LoadQuorvel1", "get_axes", "get_axes", "memcmd_form1 Q1 0",
                     "read_svmem 0 9", "read_svmem 0 12", "memcmd_form1 Q1 0", "read_svmem 0 9",
                     "read_svmem 0 12", "ShowQuorvel1", "HideComSet"}));
}

}  // namespace
}  // namespace quorvel
