// End to end under Wine: the real quorvel.exe given settings files and box texts that no user
// should write, and what it must do with them: start in the language the file plainly says
// (else English), never write the file, answer an unreadable text with a notice or nothing,
// send nothing to the bus for it, and never crash.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "common/case_name.h"
#include "platform/unique_handle_win32.h"
#include "program_folder.h"
#include "windows/control_ids.h"

namespace quorvel {
namespace {

using namespace control_id;
using test::Control;
using test::PrintTo;
using test::ProgramRun;
using test::Text;

constexpr const wchar_t* kEnglishCaption = L"Set up Communication";
constexpr const wchar_t* kJapaneseCaption = L"通信設定";

// quorvel.exe beside the stand-in library in a folder of its own, and the library's call log.
class HostileFixture {
 protected:
  // The calls from the `first`-th on.
  std::vector<std::string> CallsAfter(size_t first) const {
    const std::vector<std::string> calls = folder_.Log().Calls();
    return {calls.begin() + static_cast<std::ptrdiff_t>(std::min(first, calls.size())),
            calls.end()};
  }
  size_t CallCount() const { return folder_.Log().Calls().size(); }
  bool BoxOrCallsAfter(const ProgramRun& run, size_t first, size_t expected) const {
    return !run.NoMessageBox() || CallsAfter(first).size() > expected;
  }

  HWND SearchOnCom1(ProgramRun& run) {
    HWND comSet = run.WaitForWindow(kComSetClass);
    if (comSet == nullptr) {
      return nullptr;
    }
    test::Click(Control(comSet, kCmdOK));
    return run.WaitForWindow(kQuorvel1Class);
  }

  // As long as a click or a pick takes to send something or open a box, where nothing may come.
  static constexpr DWORD kQuietMs = 300;

  test::ProgramFolder folder_{"setup 40 ms\n"};
};

struct SettingsCase {
  const char* name;
  std::string bytes;
  const wchar_t* caption;  // of the set-up window: the language the program started in
};

std::string Utf16LeWithBom(const std::wstring& text) {
  std::string bytes = "\xFF\xFE";
  for (wchar_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>((c >> 8) & 0xFF));
  }
  return bytes;
}

// Bytes of every value, NUL and CR/LF included, from a fixed sequence (no BOM at the start).
std::string BinaryBytes(size_t count) {
  std::string bytes;
  uint32_t state = 12345;
  for (size_t i = 0; i < count; ++i) {
    state = state * 1103515245u + 12345u;
    bytes.push_back(static_cast<char>((state >> 16) & 0xFF));
  }
  bytes[0] = '\x01';
  return bytes;
}

const std::string kMegabyte(1 << 20, 'J');

// The names in a folder, "." and ".." included.
std::vector<std::wstring> NamesIn(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    return names;
  }
  do {
    names.emplace_back(found.cFileName);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

// quorvel.exe beside the stand-in in a folder that holds nothing else until a test puts its
// settings file there; the stand-in logs nothing, so the folder stays as the program found it.
class HostileSettingsFile : public ::testing::TestWithParam<SettingsCase> {
 protected:
  HostileSettingsFile() {
    folder_.CopyFromBuild(L"quorvel.exe");
    folder_.CopyFromBuild(L"ZVNTCOM.DLL");
  }

  static FILETIME LongAgo() {
    SYSTEMTIME time{2001, 1, 1, 1, 12, 0, 0, 0};
    FILETIME fileTime{};
    SystemTimeToFileTime(&time, &fileTime);
    return fileTime;
  }

  static bool SetWriteTime(const std::wstring& path, const FILETIME& time) {
    const UniqueHandle file(CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return file && SetFileTime(file.Get(), nullptr, nullptr, &time);
  }

  static std::optional<ULONGLONG> WriteTime(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
      return std::nullopt;
    }
    return (ULONGLONG{data.ftLastWriteTime.dwHighDateTime} << 32) |
           data.ftLastWriteTime.dwLowDateTime;
  }

  // Starts the program on the file as it stands, reads the set-up window's caption, closes it.
  std::wstring StartAndClose() {
    ProgramRun run(folder_.File(L"quorvel.exe"), L"", folder_.Path());
    EXPECT_TRUE(run.Started());
    HWND comSet = run.WaitForWindow(kComSetClass);
    EXPECT_NE(comSet, nullptr) << "program state " << run.WaitForExit(0);
    if (comSet == nullptr) {
      return {};
    }
    const std::wstring caption = Text(comSet);
    PostMessageW(comSet, WM_CLOSE, 0, 0);
    EXPECT_EQ(run.WaitForExit(), 0u);
    return caption;
  }

  test::TempFolder folder_;
};

TEST_P(HostileSettingsFile, StartsInThePlainLanguageAndLeavesTheFileAlone) {
  const SettingsCase& c = GetParam();
  const std::wstring ini = folder_.File(L"quorvel.ini");
  test::WriteBytes(ini, c.bytes);
  ASSERT_TRUE(SetWriteTime(ini, LongAgo()));
  const auto timeBefore = WriteTime(ini);
  const std::vector<std::wstring> namesBefore = NamesIn(folder_.Path());

  EXPECT_EQ(StartAndClose(), c.caption);

  EXPECT_TRUE(test::ReadBytes(ini) == c.bytes) << "the file was rewritten";
  EXPECT_EQ(WriteTime(ini), timeBefore);
  EXPECT_EQ(NamesIn(folder_.Path()), namesBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Files, HostileSettingsFile,
    ::testing::Values(SettingsCase{"Empty", "", kEnglishCaption},
                      SettingsCase{"MegabyteLangValue", "[Config]\r\nLANG=" + kMegabyte + "\r\n",
                                   kEnglishCaption},
                      SettingsCase{"MegabyteLangValueStartingWithJP",
                                   "[Config]\r\nLANG=JP" + kMegabyte + "\r\n", kEnglishCaption},
                      SettingsCase{"MegabyteLineBeforeTheSection",
                                   kMegabyte + "\r\n[Config]\r\nLANG=JP\r\n", kJapaneseCaption},
                      SettingsCase{"BinaryBytes", BinaryBytes(4096), kEnglishCaption},
                      SettingsCase{"BinaryBytesAfterTheKey",
                                   "[Config]\r\nLANG=JP\r\n" + BinaryBytes(4096), kJapaneseCaption},
                      SettingsCase{"NulInsideTheValue",
                                   std::string("[Config]\r\nLANG=J\0P\r\n", 20), kEnglishCaption},
                      SettingsCase{"Utf16WithBomSaysJP", Utf16LeWithBom(L"[Config]\r\nLANG=JP\r\n"),
                                   kJapaneseCaption},
                      SettingsCase{"Utf16WithBomSaysSC", Utf16LeWithBom(L"[Config]\r\nLANG=SC\r\n"),
                                   L"通信设定"},
                      SettingsCase{"Utf16WithBomSaysNothing", Utf16LeWithBom(L"\xD800\x0001\xFFFF"),
                                   kEnglishCaption}),
    test::CaseName());

TEST_F(HostileSettingsFile, AFolderNamedLikeTheFileGivesEnglishAndStaysEmpty) {
  const std::wstring ini = folder_.File(L"quorvel.ini");
  ASSERT_TRUE(CreateDirectoryW(ini.c_str(), nullptr));

  EXPECT_EQ(StartAndClose(), kEnglishCaption);

  const DWORD attributes = GetFileAttributesW(ini.c_str());
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(attributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
  EXPECT_EQ(NamesIn(ini), (std::vector<std::wstring>{L".", L".."}));
}

// Held open by another process with no sharing, the file cannot be read: as with a file that
// denies reading, the program starts in English. (File permissions cannot deny a reader running
// as root, as the tests do here.)
TEST_F(HostileSettingsFile, AFileThatCannotBeOpenedGivesEnglish) {
  const std::wstring ini = folder_.File(L"quorvel.ini");
  const std::string bytes = "[Config]\r\nLANG=JP\r\n";
  test::WriteBytes(ini, bytes);
  {
    const UniqueHandle held(CreateFileW(ini.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(held);
    EXPECT_EQ(StartAndClose(), kEnglishCaption);
  }
  EXPECT_EQ(test::ReadBytes(ini), bytes);
}

enum class Box { CAxis, NAxis, Baud, Rtim };

struct HostileText {
  const char* name;
  std::wstring text;
  bool pasted = false;  // through the clipboard and WM_PASTE instead of WM_SETTEXT
};

struct BoxUnderTest {
  const char* name;
  Box box;
  int control;
  int button;
  const wchar_t* notice;  // how the notice for a text the box cannot take begins
  const wchar_t* caption;
};

const BoxUnderTest kBoxes[] = {
    {"ComboCAxis", Box::CAxis, kComboCAxis, kSetAxis, L"The current axis number \"", L"Quorvel"},
    {"ComboNAxis", Box::NAxis, kComboNAxis, kSetAxis, L"The new axis number \"", L"Quorvel"},
    {"ComboBaud", Box::Baud, kComboBaud, kSetBaud, L"(#0213)\n", L"Abnormal comm."},
    {"TextRtim", Box::Rtim, kTextRtim, kSetRtim, L"The response delay \"", L"Quorvel"},
};

bool PutOnClipboard(const std::wstring& text) {
  // The clipboard is one for the desktop: a program that another test drives pastes from it, and
  // Wine's own thread takes it to hand it to X; whoever holds it keeps it for a moment.
  if (!test::WaitFor([] { return OpenClipboard(nullptr) != FALSE; }, 2000)) {
    return false;
  }
  EmptyClipboard();
  const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
  bool put = false;
  if (memory != nullptr) {
    std::memcpy(GlobalLock(memory), text.c_str(), bytes);
    GlobalUnlock(memory);
    put = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    if (!put) {
      GlobalFree(memory);
    }
  }
  CloseClipboard();
  return put;
}

std::string Hex(wchar_t c) {
  char text[8] = {};
  std::snprintf(text, sizeof(text), "%04X", static_cast<unsigned>(c));
  return text;
}

// A notice a user can read: short, its own lines, nothing in it that hides or turns its words.
::testing::AssertionResult IsClear(const std::wstring& text) {
  if (text.size() > 400) {
    return ::testing::AssertionFailure() << text.size() << " characters";
  }
  for (size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    const bool control = (c < 0x20 && c != L'\n') || (c >= 0x7F && c < 0xA0);
    const bool turns =
        c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
    const bool pair = c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                      text[i + 1] <= 0xDFFF;
    const bool unpaired = !pair && c >= 0xD800 && c <= 0xDFFF;
    if (control || turns || unpaired) {
      return ::testing::AssertionFailure() << "holds U+" << Hex(c) << " at " << i;
    }
    i += pair ? 1 : 0;
  }
  return ::testing::AssertionSuccess();
}

class HostileBoxText : public HostileFixture, public ::testing::Test {
 protected:
  void SetUp() override {
    run_ = folder_.Start();
    axisWindow_ = SearchOnCom1(*run_);
    ASSERT_NE(axisWindow_, nullptr);
  }

  void TearDown() override {
    if (axisWindow_ != nullptr) {
      test::Click(Control(axisWindow_, kCmdExit));
      EXPECT_EQ(run_->WaitForExit(), 0u) << "the program did not end as Exit ends it";
    }
  }

  // Every box back to what a search leaves in it, then the one text into the one box.
  void Fill(const BoxUnderTest& box, const HostileText& text) {
    test::SetText(Control(axisWindow_, kComboCAxis), L"0");
    test::SetText(Control(axisWindow_, kComboNAxis), L"5");
    SendMessageW(Control(axisWindow_, kComboBaud), CB_SETCURSEL, 0, 0);
    test::SetText(Control(axisWindow_, kTextRtim), L" 255");
    HWND control = Control(axisWindow_, box.control);
    if (text.pasted) {
      test::SetText(control, L"");
      ASSERT_TRUE(PutOnClipboard(text.text));
      DWORD_PTR result = 0;
      SendMessageTimeoutW(control, WM_PASTE, 0, 0, SMTO_ABORTIFHUNG,
                          test::ScaledTimeout(test::kUiTimeoutMs), &result);
    } else {
      test::SetText(control, text.text);
    }
  }

  std::unique_ptr<ProgramRun> run_;
  HWND axisWindow_ = nullptr;
};

const std::wstring kTenThousand = std::wstring(9999, L'7') + L'Z';

// Texts that none of the four boxes can take: a notice, or nothing, and no call to the bus.
TEST_F(HostileBoxText, IsAnsweredWithANoticeAndNothingIsSent) {
  const HostileText texts[] = {
      {"TenThousandCharacters", kTenThousand},
      {"ControlCharacters",
       L"\x01"
       L"5\x1B\x7F\x07"},
      {"UnpairedHighSurrogate", L"5\xD800"},
      {"UnpairedLowSurrogates",
       L"\xDC00"
       L"5\xDC00"},
      {"RightToLeftMarks",
       L"\x200F"
       L"20\x200F"},
      {"RightToLeftOverride",
       L"\x202E"
       L"12\x202C"},
      {"MultiLineText", L"20\r\n30\r\n"},
      {"PastedMultiLineText", L"xyz\r\n20\r\n", true},
      {"PastedTenThousandCharacters", kTenThousand, true},
      {"PastedRightToLeftOverride",
       L"\x202E"
       L"9600 bps",
       true},
  };
  for (const HostileText& text : texts) {
    for (const BoxUnderTest& box : kBoxes) {
      SCOPED_TRACE(std::string(text.name) + " in " + box.name);
      Fill(box, text);
      const std::wstring held = Text(Control(axisWindow_, box.control));
      // The whole text reaches the box; a box of one line keeps only the first line of a paste.
      const auto length = static_cast<size_t>(
          SendMessageW(Control(axisWindow_, box.control), WM_GETTEXTLENGTH, 0, 0));
      if (text.pasted) {
        EXPECT_EQ(length, std::min(text.text.find(L'\r'), text.text.size()));
      } else {
        EXPECT_EQ(length, text.text.size());
      }
      const size_t callsBefore = CallCount();
      test::Click(Control(axisWindow_, box.button));

      // An empty new number is no change at all: nothing to say, nothing to send.
      if (box.box == Box::NAxis && held.empty()) {
        EXPECT_TRUE(
            test::StaysFalse([&] { return BoxOrCallsAfter(*run_, callsBefore, 0); }, kQuietMs));
      } else {
        HWND notice = run_->WaitForMessageBox();
        ASSERT_NE(notice, nullptr) << "no notice; the box held " << held.size() << " characters";
        const test::MessageBoxContent content = test::ReadMessageBox(notice);
        test::PressOK(notice);
        EXPECT_TRUE(run_->WaitUntilHidden(notice));
        EXPECT_EQ(content.caption, box.caption);
        EXPECT_EQ(content.text.rfind(box.notice, 0), 0u) << content.text.substr(0, 80);
        EXPECT_TRUE(IsClear(content.text));
      }
      EXPECT_EQ(CallsAfter(callsBefore), std::vector<std::string>{});
      ASSERT_EQ(run_->WaitForExit(0), static_cast<DWORD>(STILL_ACTIVE));
    }
  }
}

// A pick that leaves the list with no entry chosen changes nothing; one past the end reads as the
// list shows it.
TEST_F(HostileBoxText, APickOutsideTheAxisListRunsOnlyForTheEntryShown) {
  HWND list = Control(axisWindow_, kComboCAxis);
  for (const int index : {-1, 1, 100000}) {
    SCOPED_TRACE(index);
    const size_t callsBefore = CallCount();
    test::PickComboEntry(list, index);
    const int shown = test::ComboSelection(list);
    std::vector<std::string> expected;
    if (shown >= 0) {
      ASSERT_EQ(shown, 0) << "the list holds axis 0 alone";
      expected = {"_memcmd_form1@24 \"Q1\" 0 0 0 -> 1", "_read_svmem@12 0 9 -> 1",
                  "_read_svmem@12 0 12 -> 1"};
      test::WaitFor([&] { return CallsAfter(callsBefore).size() >= expected.size(); });
    }
    // Then nothing more, and no box.
    EXPECT_TRUE(test::StaysFalse(
        [&] { return BoxOrCallsAfter(*run_, callsBefore, expected.size()); }, kQuietMs));
    EXPECT_EQ(CallsAfter(callsBefore), expected);
  }
}

// Odd texts that the rules do read, and what they send: only the last character of ComboNAxis
// counts, blanks, tabs and leading zeros around a number are allowed, a box of one line takes
// only the first line of a pasted text, and the changes of a setting address the current axis.
TEST_F(HostileBoxText, IsReadAsTheRulesSay) {
  struct Row {
    const char* name;
    int control;
    HostileText text;
    int button;
    std::string firstCall;
    const wchar_t* currentAxis;  // ComboCAxis afterwards
  };
  const Row rows[] = {
      {"TabsAroundTheDelay",
       kTextRtim,
       {"", L"\t20\t"},
       kSetRtim,
       "_write_svmem@12 0 12 20 -> 1",
       L"0"},
      {"TenThousandLeadingZeros",
       kTextRtim,
       {"", std::wstring(9998, L'0') + L"21"},
       kSetRtim,
       "_write_svmem@12 0 12 21 -> 1",
       L"0"},
      {"PastedLinesOfDelays",
       kTextRtim,
       {"", L"22\r\n33\r\n", true},
       kSetRtim,
       "_write_svmem@12 0 12 22 -> 1",
       L"0"},
      {"TenThousandCharactersEndingInADigit",
       kComboNAxis,
       {"", L"\x202E" + std::wstring(9998, L'Z') + L"5"},
       kSetAxis,
       "_cmd_unform@20 0 1 \"xs500000000\" -> 1",
       L"5"},
      {"PastedLinesOfNumbers",
       kComboNAxis,
       {"", L"12\r\nxyz", true},
       kSetAxis,
       "_cmd_unform@20 5 1 \"xs200000000\" -> 1",
       L"2"},
      {"BlanksAndZerosAroundTheCurrentAxis",
       kComboCAxis,
       {"", L"\t0002 "},
       kSetAxis,
       "_cmd_unform@20 2 1 \"xs200000000\" -> 1",
       L"2"},
      // The delay and baud changes address the current axis; they do not read ComboCAxis again.
      {"ANonsenseCurrentAxisIsNotReadByADelayChange",
       kComboCAxis,
       {"", L"zz\x202E"},
       kSetRtim,
       "_write_svmem@12 2 12 22 -> 1",
       L"zz\x202E"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    HWND control = Control(axisWindow_, row.control);
    if (row.text.pasted) {
      test::SetText(control, L"");
      ASSERT_TRUE(PutOnClipboard(row.text.text));
      DWORD_PTR result = 0;
      SendMessageTimeoutW(control, WM_PASTE, 0, 0, SMTO_ABORTIFHUNG,
                          test::ScaledTimeout(test::kUiTimeoutMs), &result);
    } else {
      test::SetText(control, row.text.text);
    }
    const size_t callsBefore = CallCount();
    test::Click(Control(axisWindow_, row.button));
    std::vector<std::string> sent;
    // A change of the delay makes five calls (the write, "V5", the reload and the two reads), a
    // renumbering eight (the renumbering and the exchange, "V5" twice, the reload, the two reads
    // and "Q1" under the new number).
    const size_t expected = row.button == kSetAxis ? 8 : 5;
    test::WaitFor([&] { return (sent = CallsAfter(callsBefore)).size() >= expected; });
    ASSERT_EQ(sent.size(), expected);
    EXPECT_EQ(sent.front(), row.firstCall);
    EXPECT_TRUE(run_->NoMessageBox());
    EXPECT_EQ(Text(Control(axisWindow_, kComboCAxis)), row.currentAxis);
  }
}

struct PortCase {
  const char* name;
  UINT message;  // CB_SETCURSEL or WM_SETTEXT
  WPARAM index;
  std::wstring text;
};

class HostilePortChoice : public HostileFixture, public ::testing::TestWithParam<PortCase> {};

// Whatever reaches the list, the search goes to the port of the entry it shows, and COM1 when it
// shows none, as the rule for any other index says.
TEST_P(HostilePortChoice, SearchesThePortTheListShows) {
  const PortCase& c = GetParam();
  auto run = folder_.Start();
  HWND comSet = run->WaitForWindow(kComSetClass);
  ASSERT_NE(comSet, nullptr);
  HWND list = Control(comSet, kCmbPort);
  DWORD_PTR result = 0;
  SendMessageTimeoutW(list, c.message, c.index,
                      c.message == WM_SETTEXT ? reinterpret_cast<LPARAM>(c.text.c_str()) : 0,
                      SMTO_ABORTIFHUNG, test::ScaledTimeout(test::kUiTimeoutMs), &result);
  const int shown = test::ComboSelection(list);
  EXPECT_EQ(test::ComboEntries(list).size(), 9u);
  const std::string port = shown >= 1 && shown <= 8 ? "COM" + std::to_string(shown + 1) : "COM1";

  test::Click(Control(comSet, kCmdOK));
  // COM1 has axis 0: the axis window opens; the other ports have no bus: the failure box.
  if (port == "COM1") {
    HWND axisWindow = run->WaitForWindow(kQuorvel1Class);
    ASSERT_NE(axisWindow, nullptr);
    test::Click(Control(axisWindow, kCmdExit));
  } else {
    HWND box = run->WaitForMessageBox();
    ASSERT_NE(box, nullptr);
    test::PressOK(box);
    ASSERT_TRUE(run->WaitUntilHidden(box));
    PostMessageW(comSet, WM_CLOSE, 0, 0);
  }
  EXPECT_EQ(run->WaitForExit(), 0u);
  const std::vector<std::string> inits = folder_.Log().LinesStartingWith("_init_zvnt_config@24 ");
  ASSERT_FALSE(inits.empty());
  EXPECT_EQ(inits.front().substr(0, inits.front().find(' ', 22)),
            "_init_zvnt_config@24 \"" + port + "\"")
      << "list showed " << shown;
}

INSTANTIATE_TEST_SUITE_P(
    Choices, HostilePortChoice,
    ::testing::Values(PortCase{"LastEntry", CB_SETCURSEL, 8, L""},
                      PortCase{"PastTheLastEntry", CB_SETCURSEL, 9, L""},
                      PortCase{"FarPastTheEnd", CB_SETCURSEL, 100000, L""},
                      PortCase{"NoEntry", CB_SETCURSEL, static_cast<WPARAM>(-1), L""},
                      PortCase{"TextOfAnEntry", WM_SETTEXT, 0, L"5"},
                      PortCase{"TenThousandCharacters", WM_SETTEXT, 0, kTenThousand},
                      PortCase{"RightToLeftOverride", WM_SETTEXT, 0,
                               L"\x202E"
                               L"3"}),
    test::CaseName());

}  // namespace
}  // namespace quorvel
