#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "common/case_name.h"
#include "unit/fakes/window_rig.h"

namespace quorvel {
namespace {

using test::Fault;
using test::Journal;
using test::kFailureBox;
using test::Life;
using test::Notice;
using test::PrintTo;

using Refusals = std::vector<std::pair<const char*, int>>;

// 57600 bps and 20 ms.
const std::map<int32_t, int32_t> kSettings{{kAddressBaudCode, 19}, {kAddressResponseDelay, 20}};

std::vector<std::wstring> Fields(const Quorvel1Captions& c) {
  return {c.window, c.frmAxis1, c.frmAxis2, c.frmBaud, c.frmRtim, c.change, c.cmdExit, c.lblMsg};
}

class Quorvel1Test : public ::testing::Test {
 protected:
  // The window as the set-up window leaves it: only `axis` listed, chosen and queried.
  void ConnectTo(int32_t axis) {
    r.shared.AxisCount = 1;
    r.bus.memory[axis] = kSettings;
    q.ClearAxisList();
    q.AddAxis(axis);
    q.SelectAxisEntry(0);
    ASSERT_EQ(q.CurrentAxis(), axis);
    ASSERT_TRUE(r.boxes.shown.empty());
    r.bus.calls.clear();
  }

  void Refuse(const Refusals& refusals) {
    for (const auto& [prefix, occurrence] : refusals) {
      r.bus.Refuse(prefix, occurrence);
    }
  }

  test::WindowRig r;
  Quorvel1& q = *r.host.LoadQuorvel1();
  test::FakeQuorvel1View& v = r.host.quorvel1View;
};

TEST_F(Quorvel1Test, LoadFillsTheListsAndTexts) {
  EXPECT_EQ(r.bus.calls, Journal{"LoadQuorvel1"});
  EXPECT_EQ(v.normalFont, r.shared.FontNormal);
  EXPECT_EQ(v.boldFont, r.shared.FontBold);
  EXPECT_EQ(Fields(v.captions),
            (std::vector<std::wstring>{
                L"Assign Axis number", L"Current Axis number", L"Assign Axis number", L"Baud Rate",
                L"Response Delay Time", L"Change", L"Exit",
                L"Make sure that connected amplifier and/or motor is only one."}));
  EXPECT_EQ(v.nAxisEntries,
            (std::vector<std::wstring>{L"0", L"1", L"2", L"3", L"4", L"5", L"6", L"7", L"8", L"9",
                                       L"A", L"B", L"C", L"D", L"E", L"F"}));
  EXPECT_EQ(v.nAxisText, L"0");
  EXPECT_EQ(v.baudEntries,
            (std::vector<std::wstring>{L"9600 bps", L"19200 bps", L"38400 bps", L"76800 bps",
                                       L"14400 bps", L"28800 bps", L"57600 bps", L"115200 bps"}));
  EXPECT_EQ(v.baudText, L"9600 bps");
  EXPECT_EQ(v.rtimText, L"255");
}

TEST_F(Quorvel1Test, ReadBackShowsTheStoredCodeAndDelay) {
  struct Case {
    int32_t code;
    const wchar_t* entry;
    int32_t delay;
    const wchar_t* delayText;
  };
  const Case cases[] = {
      {4, L"9600 bps", 20, L" 20"}, {17, L"14400 bps", -5, L"-5"},
      {19, L"57600 bps", 0, L" 0"}, {20, L"115200 bps", 255, L" 255"},
      {0, L"115200 bps", 1, L" 1"}, {255, L"115200 bps", 2, L" 2"},
      {260, L"9600 bps", 3, L" 3"}, {-1, L"115200 bps", INT32_MIN, L"-2147483648"},
  };
  for (const Case& c : cases) {
    r.bus.memory[5] = {{kAddressBaudCode, c.code}, {kAddressResponseDelay, c.delay}};
    v.SetBaudText(L"");
    EXPECT_TRUE(q.ReadBackSettings(5, false));
    EXPECT_EQ(v.baudText, c.entry) << c.code;
    EXPECT_EQ(v.BaudEntryText(v.SelectedBaudIndex()), c.entry) << c.code;
    EXPECT_EQ(v.rtimText, c.delayText) << c.delay;
  }
}

struct ReadBackCase {
  const char* name;
  bool reload;
  Refusals refused;
  bool result;
  Journal calls;
  const wchar_t* baudText;
  const wchar_t* rtimText;
};

class Quorvel1ReadBackTest : public Quorvel1Test,
                             public ::testing::WithParamInterface<ReadBackCase> {};

TEST_P(Quorvel1ReadBackTest, EachRefusedStepStopsAndKeepsWhatWasShown) {
  const ReadBackCase& c = GetParam();
  r.bus.memory[5] = kSettings;
  v.SelectBaudEntry(2);
  v.SetRtimText(L"old");
  r.bus.calls.clear();
  Refuse(c.refused);

  EXPECT_EQ(q.ReadBackSettings(5, c.reload), c.result);
  EXPECT_EQ(r.bus.calls, c.calls);
  EXPECT_EQ(v.baudText, c.baudText);
  EXPECT_EQ(v.rtimText, c.rtimText);
  EXPECT_TRUE(r.boxes.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, Quorvel1ReadBackTest,
                         ::testing::Values(ReadBackCase{"Reload",
                                                        true,
                                                        {},
                                                        true,
                                                        {"load_param 5", "read_svmem 5 9",
                                                         "read_svmem 5 12"},
                                                        L"57600 bps",
                                                        L" 20"},
                                           ReadBackCase{"NoReload",
                                                        false,
                                                        {},
                                                        true,
                                                        {"read_svmem 5 9", "read_svmem 5 12"},
                                                        L"57600 bps",
                                                        L" 20"},
                                           ReadBackCase{"ReloadRefused",
                                                        true,
                                                        {{"load_param", 0}},
                                                        false,
                                                        {"load_param 5"},
                                                        L"38400 bps",
                                                        L"old"},
                                           ReadBackCase{"BaudReadRefused",
                                                        true,
                                                        {{"read_svmem 5 9", 0}},
                                                        false,
                                                        {"load_param 5", "read_svmem 5 9"},
                                                        L"38400 bps",
                                                        L"old"},
                                           ReadBackCase{"DelayReadRefused",
                                                        false,
                                                        {{"read_svmem 5 12", 0}},
                                                        false,
                                                        {"read_svmem 5 9", "read_svmem 5 12"},
                                                        L"57600 bps",
                                                        L"old"}),
                         test::CaseName());

struct SelectionCase {
  const char* name;
  const wchar_t* entry;
  Refusals refused;
  Journal calls;
  std::vector<MessageBoxSpec> boxes;
  int32_t currentAfter;
};

class Quorvel1SelectionTest : public Quorvel1Test,
                              public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(Quorvel1SelectionTest, QueriesThePickedAxisAndShowsItsSettings) {
  const SelectionCase& c = GetParam();
  ConnectTo(7);
  v.cAxisEntries = {L"7", c.entry};
  r.bus.memory[3] = {{kAddressBaudCode, 4}, {kAddressResponseDelay, -5}};
  Refuse(c.refused);

  q.SelectAxisEntry(1);

  EXPECT_EQ(r.bus.calls, c.calls);
  EXPECT_EQ(r.boxes.shown, c.boxes);
  EXPECT_EQ(q.CurrentAxis(), c.currentAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Quorvel1SelectionTest,
    ::testing::Values(
        SelectionCase{
            "Answers", L"3", {}, {"memcmd_form1 Q1 3", "read_svmem 3 9", "read_svmem 3 12"}, {}, 3},
        SelectionCase{"QueryRefused",
                      L"3",
                      {{"memcmd_form1", 0}},
                      {"memcmd_form1 Q1 3", "box Abnormal comm."},
                      {Fault(L"#0301")},
                      3},
        SelectionCase{
            "ReadBackRefused",
            L"3",
            {{"read_svmem 3 12", 0}},
            {"memcmd_form1 Q1 3", "read_svmem 3 9", "read_svmem 3 12", "box Abnormal comm."},
            {kFailureBox},
            3},
        SelectionCase{"NotAnAxisNumber",
                      L"G",
                      {},
                      {"box Quorvel"},
                      {Notice(L"\"G\" is not a current axis number.")},
                      7},
        SelectionCase{"TypedInFullWidth",
                      L"\xFF13",  // "3" as an input method types it
                      {},
                      {"memcmd_form1 Q1 3", "read_svmem 3 9", "read_svmem 3 12"},
                      {},
                      3},
        SelectionCase{"NotAnAxisNumberInFullWidth",
                      L"\xFF27",
                      {},
                      {"box Quorvel"},
                      {Notice(L"\"\xFF27\" is not a current axis number.")},
                      7}),
    test::CaseName());

TEST_F(Quorvel1Test, SelectionShowsTheAnsweringAxisSettings) {
  ConnectTo(7);
  v.cAxisEntries = {L"7", L"3"};
  r.bus.memory[3] = {{kAddressBaudCode, 17}, {kAddressResponseDelay, -5}};
  q.SelectAxisEntry(1);
  EXPECT_EQ(v.cAxisText, L"3");
  EXPECT_EQ(v.baudText, L"14400 bps");
  EXPECT_EQ(v.rtimText, L"-5");
}

struct SetAxisCase {
  const char* name;
  const wchar_t* current;  // as the current-axis box shows it
  const wchar_t* typed;
  Refusals refused;
  Journal calls;
  std::vector<MessageBoxSpec> boxes;
  const wchar_t* currentTextAfter;
  int32_t currentAfter;
};

class Quorvel1SetAxisTest : public Quorvel1Test,
                            public ::testing::WithParamInterface<SetAxisCase> {};

TEST_P(Quorvel1SetAxisTest, RenumbersTheAxisStoresAndReadsBack) {
  const SetAxisCase& c = GetParam();
  ConnectTo(0);
  v.cAxisText = c.current;
  v.nAxisText = c.typed;
  Refuse(c.refused);

  q.OnSetAxis();

  EXPECT_EQ(r.bus.calls, c.calls);
  EXPECT_EQ(r.boxes.shown, c.boxes);
  EXPECT_EQ(v.cAxisText, c.currentTextAfter);
  EXPECT_EQ(q.CurrentAxis(), c.currentAfter);
}

Journal Renumbered(const std::string& from, const std::string& digit, const std::string& to) {
  return {"cmd_unform " + from + " 1 xs" + digit + "00000000",
          "exchg_2axes " + from + " " + to,
          "memcmd_form3 V5 " + to,
          "memcmd_form3 V5 " + to,
          "load_param " + to,
          "read_svmem " + to + " 9",
          "read_svmem " + to + " 12"};
}

Journal Then(Journal calls, std::initializer_list<std::string> more) {
  calls.insert(calls.end(), more);
  return calls;
}

// A renumbering that took: the axis answers "Q1" under its new number.
Journal Answering(const std::string& from, const std::string& digit, const std::string& to) {
  return Then(Renumbered(from, digit, to), {"memcmd_form1 Q1 " + to});
}

const Journal kStoreRefused{"cmd_unform 0 1 xs500000000", "exchg_2axes 0 5", "memcmd_form3 V5 5",
                            "memcmd_form3 V5 5", "box Abnormal comm."};

INSTANTIATE_TEST_SUITE_P(
    Cases, Quorvel1SetAxisTest,
    ::testing::Values(
        SetAxisCase{"ZeroToFive", L"0", L"5", {}, Answering("0", "5", "5"), {}, L"5", 5},
        SetAxisCase{"LowerCaseA", L"0", L"a", {}, Answering("0", "a", "10"), {}, L"A", 10},
        SetAxisCase{
            "LastTypedCharacterCounts", L"0", L"12", {}, Answering("0", "2", "2"), {}, L"2", 2},
        SetAxisCase{"SameNumberAgain", L"5", L"5", {}, Answering("5", "5", "5"), {}, L"5", 5},
        SetAxisCase{
            "CurrentAsTheBoxShowsIt", L"c", L"3", {}, Answering("12", "3", "3"), {}, L"3", 3},
        // An input method's full-width "0" and "a": the command carries the ASCII "a".
        SetAxisCase{
            "TypedInFullWidth", L"\xFF10", L"\xFF41", {}, Answering("0", "a", "10"), {}, L"A", 10},
        SetAxisCase{"FirstStoreRefusalIgnored",
                    L"0",
                    L"5",
                    {{"memcmd_form3 V5", 1}},
                    Answering("0", "5", "5"),
                    {},
                    L"5",
                    5},
        SetAxisCase{"SecondStoreRefused",
                    L"0",
                    L"5",
                    {{"memcmd_form3 V5", 2}},
                    kStoreRefused,
                    {Fault(L"#0201")},
                    L"5",
                    5},
        SetAxisCase{"ReadBackRefused",
                    L"0",
                    L"5",
                    {{"read_svmem 5 12", 0}},
                    Then(Renumbered("0", "5", "5"), {"box Abnormal comm."}),
                    {kFailureBox},
                    L"5",
                    5},
        SetAxisCase{"NoAnswerUnderTheNewNumber",
                    L"0",
                    L"5",
                    {{"memcmd_form1 Q1 5", 0}},
                    Then(Answering("0", "5", "5"), {"box Quorvel"}),
                    {Notice(L"Axis 0 renumbered to 5 does not answer.")},
                    L"5",
                    5}),
    test::CaseName());

struct SetAxisRefusedCase {
  const char* name;
  const wchar_t* current;
  const wchar_t* typed;
  int16_t axisCount;
  const wchar_t* notice;  // nullptr: no box at all
};

class Quorvel1SetAxisRefusedTest : public Quorvel1Test,
                                   public ::testing::WithParamInterface<SetAxisRefusedCase> {};

TEST_P(Quorvel1SetAxisRefusedTest, SendsNothing) {
  const SetAxisRefusedCase& c = GetParam();
  ConnectTo(0);
  v.cAxisText = c.current;
  v.nAxisText = c.typed;
  r.shared.AxisCount = c.axisCount;

  q.OnSetAxis();

  if (c.notice == nullptr) {
    EXPECT_EQ(r.bus.calls, Journal{});
    EXPECT_EQ(r.boxes.shown, std::vector<MessageBoxSpec>{});
  } else {
    EXPECT_EQ(r.bus.calls, Journal{"box Quorvel"});
    EXPECT_EQ(r.boxes.shown, std::vector<MessageBoxSpec>{Notice(c.notice)});
  }
  EXPECT_EQ(v.cAxisText, c.current);
  EXPECT_EQ(q.CurrentAxis(), 0);
}

constexpr const wchar_t* kSingleAxis =
    L"Make sure that connected amplifier and/or motor is only one.";

INSTANTIATE_TEST_SUITE_P(
    Cases, Quorvel1SetAxisRefusedTest,
    ::testing::Values(
        SetAxisRefusedCase{"NothingTyped", L"0", L"", 1, nullptr},
        SetAxisRefusedCase{"NothingTypedManyAxes", L"0", L"", 2, nullptr},
        SetAxisRefusedCase{"ManyAxes", L"0", L"5", 2, kSingleAxis},
        SetAxisRefusedCase{"ManyAxesBeforeBadInput", L"G", L"x", 3, kSingleAxis},
        SetAxisRefusedCase{"CurrentNotHex", L"G", L"5", 1, L"\"G\" is not a current axis number."},
        SetAxisRefusedCase{"CurrentEmpty", L"", L"5", 1, L"\"\" is not a current axis number."},
        SetAxisRefusedCase{"CurrentAboveF", L"10", L"5", 1,
                           L"\"10\" is not a current axis number."},
        SetAxisRefusedCase{"CurrentCheckedFirst", L"G", L"x", 1,
                           L"\"G\" is not a current axis number."},
        SetAxisRefusedCase{"NewNotHex", L"0", L"5x", 1, L"\"5x\" is not an axis number."},
        SetAxisRefusedCase{"NewEndsInBlank", L"0", L"5 ", 1, L"\"5 \" is not an axis number."},
        SetAxisRefusedCase{"NewEndsInFullWidthSpace", L"0", L"5\x3000", 1,
                           L"\"5\x3000\" is not an axis number."}),
    test::CaseName());

TEST_F(Quorvel1Test, RenumberedAxisIsReadBackAtItsNewNumber) {
  ConnectTo(0);
  v.SelectBaudEntry(0);
  v.SetRtimText(L"old");
  v.nAxisText = L"9";
  q.OnSetAxis();
  EXPECT_EQ(v.baudText, L"57600 bps");
  EXPECT_EQ(v.rtimText, L" 20");
}

struct RenumberListCase {
  const char* name;
  std::vector<std::wstring> listed;
  const wchar_t* current;  // as the current-axis box shows it
  const wchar_t* typed;
  Refusals refused;
  std::vector<std::wstring> listedAfter;
};

class Quorvel1RenumberListTest : public Quorvel1Test,
                                 public ::testing::WithParamInterface<RenumberListCase> {};

// The old number no longer answers: picking it would send "Q1" to nothing.
TEST_P(Quorvel1RenumberListTest, TheRenumberedAxisEntryTakesTheNewNumberInPlace) {
  const RenumberListCase& c = GetParam();
  ConnectTo(0);
  v.cAxisEntries = c.listed;
  v.cAxisText = c.current;
  v.nAxisText = c.typed;
  Refuse(c.refused);

  q.OnSetAxis();

  EXPECT_EQ(v.cAxisEntries, c.listedAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Quorvel1RenumberListTest,
    ::testing::Values(
        RenumberListCase{"ZeroToFive", {L"0"}, L"0", L"5", {}, {L"5"}},
        RenumberListCase{"SameNumber", {L"0"}, L"0", L"0", {}, {L"0"}},
        RenumberListCase{"TypedInLowerCase", {L"C"}, L"c", L"a", {}, {L"A"}},
        RenumberListCase{
            "OthersStayInTheirPlaces", {L"1", L"3", L"7"}, L"3", L"9", {}, {L"1", L"9", L"7"}},
        RenumberListCase{"CurrentNotListed", {L"7"}, L"2", L"5", {}, {L"7"}},
        RenumberListCase{
            "StoreRefusedAfterTheExchange", {L"0"}, L"0", L"5", {{"memcmd_form3 V5", 2}}, {L"5"}}),
    test::CaseName());

// Both changes go to the axis last chosen, whatever the current-axis box shows now.
class Quorvel1ChangeTest : public Quorvel1Test {
 protected:
  void SetUp() override {
    ConnectTo(3);
    v.cAxisText = L"9";
  }
};

struct SetBaudCase {
  const char* name;
  int entry;  // -1: the text typed over the list
  Refusals refused;
  Journal calls;
  std::vector<MessageBoxSpec> boxes;
};

class Quorvel1SetBaudTest : public Quorvel1ChangeTest,
                            public ::testing::WithParamInterface<SetBaudCase> {};

TEST_P(Quorvel1SetBaudTest, WritesTheEntryCodeStoresAndReadsBack) {
  const SetBaudCase& c = GetParam();
  if (c.entry < 0) {
    v.SetBaudText(L"57600 bps");
  } else {
    v.SelectBaudEntry(c.entry);
  }
  Refuse(c.refused);

  q.OnSetBaud();

  EXPECT_EQ(r.bus.calls, c.calls);
  EXPECT_EQ(r.boxes.shown, c.boxes);
}

Journal Stored(const std::string& write) {
  return {write, "memcmd_form3 V5 3", "load_param 3", "read_svmem 3 9", "read_svmem 3 12"};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Quorvel1SetBaudTest,
    ::testing::Values(SetBaudCase{"Entry57600", 6, {}, Stored("write_svmem 3 9 19"), {}},
                      SetBaudCase{"Entry14400", 4, {}, Stored("write_svmem 3 9 17"), {}},
                      SetBaudCase{"Entry9600", 0, {}, Stored("write_svmem 3 9 4"), {}},
                      SetBaudCase{"Entry115200", 7, {}, Stored("write_svmem 3 9 20"), {}},
                      SetBaudCase{
                          "TypedNotChosen", -1, {}, {"box Abnormal comm."}, {Fault(L"#0213")}},
                      SetBaudCase{"WriteRefused",
                                  6,
                                  {{"write_svmem", 0}},
                                  {"write_svmem 3 9 19", "box Abnormal comm."},
                                  {Fault(L"#0213")}},
                      SetBaudCase{"StoreRefused",
                                  6,
                                  {{"memcmd_form3", 0}},
                                  {"write_svmem 3 9 19", "memcmd_form3 V5 3", "box Abnormal comm."},
                                  {Fault(L"#0211")}},
                      SetBaudCase{"ReadBackRefused",
                                  6,
                                  {{"load_param", 0}},
                                  {"write_svmem 3 9 19", "memcmd_form3 V5 3", "load_param 3",
                                   "box Abnormal comm."},
                                  {kFailureBox}}),
    test::CaseName());

struct SetRtimCase {
  const char* name;
  const wchar_t* text;
  Refusals refused;
  Journal calls;
  std::vector<MessageBoxSpec> boxes;
};

class Quorvel1SetRtimTest : public Quorvel1ChangeTest,
                            public ::testing::WithParamInterface<SetRtimCase> {};

TEST_P(Quorvel1SetRtimTest, WritesTheDelayStoresAndReadsBack) {
  const SetRtimCase& c = GetParam();
  v.SetRtimText(c.text);
  Refuse(c.refused);

  q.OnSetRtim();

  EXPECT_EQ(r.bus.calls, c.calls);
  EXPECT_EQ(r.boxes.shown, c.boxes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Quorvel1SetRtimTest,
    ::testing::Values(
        SetRtimCase{"ShownPositive", L" 20", {}, Stored("write_svmem 3 12 20"), {}},
        SetRtimCase{"Negative", L"-5", {}, Stored("write_svmem 3 12 -5"), {}},
        SetRtimCase{"TypedInFullWidth",
                    L"\x3000\xFF0D\xFF12\xFF10",  // ideographic space, then "-20"
                    {},
                    Stored("write_svmem 3 12 -20"),
                    {}},
        SetRtimCase{"Largest", L"2147483647", {}, Stored("write_svmem 3 12 2147483647"), {}},
        SetRtimCase{"Smallest", L"-2147483648", {}, Stored("write_svmem 3 12 -2147483648"), {}},
        SetRtimCase{"WriteRefused",
                    L"20",
                    {{"write_svmem", 0}},
                    {"write_svmem 3 12 20", "box Abnormal comm."},
                    {Fault(L"#0222")}},
        SetRtimCase{"StoreRefused",
                    L"20",
                    {{"memcmd_form3", 0}},
                    {"write_svmem 3 12 20", "memcmd_form3 V5 3", "box Abnormal comm."},
                    {Fault(L"#0221")}},
        SetRtimCase{"ReadBackRefused",
                    L"20",
                    {{"read_svmem 3 9", 0}},
                    {"write_svmem 3 12 20", "memcmd_form3 V5 3", "load_param 3", "read_svmem 3 9",
                     "box Abnormal comm."},
                    {kFailureBox}}),
    test::CaseName());

struct NotKeptCase {
  const char* name;
  int32_t heldCode;  // what the axis keeps holding at address 9
  int entry;         // the baud-rate entry chosen
  std::vector<MessageBoxSpec> boxes;
};

class Quorvel1NotKeptTest : public Quorvel1ChangeTest,
                            public ::testing::WithParamInterface<NotKeptCase> {};

// The axis takes the write and "V5" but keeps what it had: the window shows what it holds and
// says that the setting did not take.
TEST_P(Quorvel1NotKeptTest, TheNoticeNamesWhatWasWrittenAndWhatTheAxisHolds) {
  const NotKeptCase& c = GetParam();
  r.bus.memory[3][kAddressBaudCode] = c.heldCode;
  r.bus.addressesNotKept = {kAddressBaudCode};
  v.SelectBaudEntry(c.entry);

  q.OnSetBaud();

  EXPECT_EQ(r.boxes.shown, c.boxes);
  EXPECT_EQ(v.baudText,
            kBaudTable[static_cast<size_t>(BaudCodeToIndex(BaudCodeText(c.heldCode)))].entry);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Quorvel1NotKeptTest,
    ::testing::Values(
        NotKeptCase{"OldRateStays",
                    19,
                    0,
                    {Notice(L"Baud rate not kept: wrote 9600 bps (04), holds 57600 bps (13).")}},
        NotKeptCase{"HeldCodeOutsideTheTable",
                    0x1FF,
                    6,
                    {Notice(L"Baud rate not kept: wrote 57600 bps (13), holds no rate of the "
                            L"table (1FF).")}},
        // The list shows a code by its last two hex digits; the verdict takes the whole value.
        NotKeptCase{"SameLastTwoDigits",
                    0x104,
                    0,
                    {Notice(L"Baud rate not kept: wrote 9600 bps (04), holds no rate of the "
                            L"table (104).")}},
        NotKeptCase{"WrittenCodeInTheLowByte",
                    0x113,
                    6,
                    {Notice(L"Baud rate not kept: wrote 57600 bps (13), holds no rate of the "
                            L"table (113).")}},
        NotKeptCase{"Negative",
                    -1,
                    6,
                    {Notice(L"Baud rate not kept: wrote 57600 bps (13), holds no rate of the "
                            L"table (FFFFFFFF).")}},
        NotKeptCase{"AlreadyHeld", 4, 0, {}}),
    test::CaseName());

TEST_F(Quorvel1ChangeTest, AResponseDelayTheAxisDidNotKeepIsNamed) {
  r.bus.addressesNotKept = {kAddressResponseDelay};
  v.SetRtimText(L"-5");
  q.OnSetRtim();
  EXPECT_EQ(r.boxes.shown,
            std::vector<MessageBoxSpec>{Notice(L"Delay not kept: wrote -5, holds 20.")});
  EXPECT_EQ(v.rtimText, L" 20");

  // Writing what it holds is no news.
  r.boxes.shown.clear();
  v.SetRtimText(L"20");
  q.OnSetRtim();
  EXPECT_TRUE(r.boxes.shown.empty());
}

TEST_F(Quorvel1ChangeTest, SetRtimRejectsWhatIsNotAWhole32BitNumber) {
  for (const wchar_t* text : {L"", L"abc", L"1.5", L"99999999999", L"2147483648", L"- 5"}) {
    r.bus.calls.clear();
    r.boxes.shown.clear();
    v.SetRtimText(text);
    q.OnSetRtim();
    EXPECT_EQ(r.bus.calls, Journal{"box Quorvel"}) << ::testing::PrintToString(text);
    EXPECT_EQ(r.boxes.shown,
              std::vector<MessageBoxSpec>{Notice(
                  (L"\"" + std::wstring(text) + L"\" is not a response delay time.").c_str())});
  }
}

// Each notice quotes the text as QuotedInput shows it, not ten thousand characters of it.
TEST_F(Quorvel1ChangeTest, NoticesQuoteALongTextShortened) {
  const std::wstring typed = std::wstring(9999, L'7') + L"Z";
  const std::wstring quoted = QuotedInput(typed);
  const std::pair<void (Quorvel1::*)(), std::wstring> presses[] = {
      {&Quorvel1::OnSetRtim, L"\"" + quoted + L"\" is not a response delay time."},
      {&Quorvel1::OnSetAxis, L"\"" + quoted + L"\" is not a current axis number."},
      {&Quorvel1::OnCurrentAxisSelected, L"\"" + quoted + L"\" is not a current axis number."},
  };
  v.rtimText = typed;
  v.cAxisText = typed;
  v.nAxisText = L"5";
  for (const auto& [press, notice] : presses) {
    r.bus.calls.clear();
    r.boxes.shown.clear();
    (q.*press)();
    EXPECT_EQ(r.bus.calls, Journal{"box Quorvel"});
    EXPECT_EQ(r.boxes.shown, std::vector<MessageBoxSpec>{Notice(notice.c_str())});
  }
  v.cAxisText = L"0";
  v.nAxisText = typed;
  r.boxes.shown.clear();
  q.OnSetAxis();
  EXPECT_EQ(r.boxes.shown, std::vector<MessageBoxSpec>{
                               Notice((L"\"" + quoted + L"\" is not an axis number.").c_str())});
}

TEST_F(Quorvel1Test, ExitClosesTheBusAndBothWindows) {
  q.OnExit();
  EXPECT_EQ(r.bus.calls,
            (Journal{"LoadQuorvel1", "close_zvnt_brk", "UnloadComSet", "UnloadQuorvel1"}));
  EXPECT_EQ(r.host.comSetLife, Life::Gone);
  EXPECT_EQ(r.host.quorvel1Life, Life::Gone);
}

TEST_F(Quorvel1Test, ClosingTheAxisWindowClosesTheBusAndTheSetUpWindow) {
  r.host.UnloadQuorvel1();
  EXPECT_EQ(r.bus.calls,
            (Journal{"LoadQuorvel1", "UnloadQuorvel1", "close_zvnt_brk", "UnloadComSet"}));
  EXPECT_EQ(r.host.comSetLife, Life::Gone);
  EXPECT_EQ(r.host.quorvel1Life, Life::Gone);
}

}  // namespace
}  // namespace quorvel
