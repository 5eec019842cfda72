#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "common/case_name.h"
#include "startup/main_module.h"
#include "startup/message_boxes.h"

namespace quorvel {
namespace {

using test::PrintTo;

struct LanguageCase {
  const char* name;
  std::optional<std::wstring> settingsLang;  // nullopt: no file or no key
  std::wstring commandArgs;
  int16_t expected;
};

class LanguageTest : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(LanguageTest, SettingsThenCommandLine) {
  const LanguageCase& c = GetParam();
  const SettingsReader reader = [&c](std::wstring_view section, std::wstring_view key) {
    EXPECT_EQ(section, L"Config");
    EXPECT_EQ(key, L"LANG");
    return c.settingsLang.value_or(L"ERROR");
  };
  EXPECT_EQ(ApplyCommandLine(LanguageFromSettings(reader), c.commandArgs), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LanguageTest,
    ::testing::Values(LanguageCase{"NoFileNoArgs", std::nullopt, L"", kLangEnglish},
                      LanguageCase{"FileJP", L"JP", L"", kLangJapanese},
                      LanguageCase{"FileSC", L"SC", L"", kLangChinese},
                      LanguageCase{"FileLowerCaseJp", L"jp", L"", kLangEnglish},
                      LanguageCase{"FileJPWithBlank", L"JP ", L"", kLangEnglish},
                      LanguageCase{"FileValueERROR", L"ERROR", L"", kLangEnglish},
                      LanguageCase{"OptionLowerCaseJ", std::nullopt, L"-j", kLangJapanese},
                      LanguageCase{"OptionC", std::nullopt, L"-C", kLangChinese},
                      LanguageCase{"LastOptionWins", std::nullopt, L"-J -E", kLangEnglish},
                      LanguageCase{"WordStartingWithJ", std::nullopt, L"-JP", kLangEnglish},
                      LanguageCase{"SlashJ", std::nullopt, L"/J", kLangEnglish},
                      LanguageCase{"LetterWithoutDash", std::nullopt, L"J", kLangEnglish},
                      LanguageCase{"LeadingSpace", std::nullopt, L" -J", kLangJapanese},
                      LanguageCase{"TwoSpacesBetween", std::nullopt, L"-E  -C", kLangChinese},
                      LanguageCase{"TrailingSpace", std::nullopt, L"-J ", kLangJapanese},
                      LanguageCase{"OtherWordsIgnored", L"JP", L"foo -x bar", kLangJapanese},
                      LanguageCase{"OptionOverridesFile", L"SC", L"-E", kLangEnglish},
                      LanguageCase{"TabIsNotASeparator", std::nullopt, L"-J\t-E", kLangEnglish}),
    test::CaseName());

struct TraceCase {
  const char* name;
  std::optional<std::wstring> settingsTrace;  // nullopt: no file or no key
  std::wstring commandArgs;
  bool expected;
};

class TraceRequestTest : public ::testing::TestWithParam<TraceCase> {};

TEST_P(TraceRequestTest, SettingsOrCommandLine) {
  const TraceCase& c = GetParam();
  const SettingsReader reader = [&c](std::wstring_view section, std::wstring_view key) {
    return section == L"Config" && key == L"TRACE" ? c.settingsTrace.value_or(L"ERROR")
                                                   : std::wstring(L"ERROR");
  };
  EXPECT_EQ(TraceRequested(reader, c.commandArgs), c.expected);
  // Never a language switch: the window's texts stay as they are.
  EXPECT_EQ(ApplyCommandLine(kLangEnglish, c.commandArgs), kLangEnglish);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TraceRequestTest,
    ::testing::Values(TraceCase{"Neither", std::nullopt, L"", false},
                      TraceCase{"SettingOne", L"1", L"", true},
                      TraceCase{"SettingZero", L"0", L"", false},
                      TraceCase{"SettingYes", L"yes", L"", false},
                      TraceCase{"SettingEmpty", L"", L"", false},
                      TraceCase{"Option", std::nullopt, L"/trace", true},
                      TraceCase{"OptionInCapitals", std::nullopt, L"/TRACE", true},
                      TraceCase{"OptionWithDash", std::nullopt, L"-Trace", true},
                      TraceCase{"OptionAmongOthers", std::nullopt, L"-E /trace x", true},
                      TraceCase{"OptionOverSettingZero", L"0", L"/trace", true},
                      TraceCase{"PartOfAWord", std::nullopt, L"/traces", false},
                      TraceCase{"WithoutSlash", std::nullopt, L"trace", false}),
    test::CaseName());

TEST(SplitCommandLine, SplitsAtEverySingleSpace) {
  EXPECT_TRUE(SplitCommandLine(L"").empty());
  EXPECT_EQ(SplitCommandLine(L"a  b"), (std::vector<std::wstring>{L"a", L"", L"b"}));
  EXPECT_EQ(SplitCommandLine(L" a"), (std::vector<std::wstring>{L"", L"a"}));
  EXPECT_EQ(SplitCommandLine(L"a "), (std::vector<std::wstring>{L"a", L""}));
}

TEST(LanguageFromSettings, ReadsTheItemAgainBeforeTestingForChinese) {
  int reads = 0;
  const SettingsReader reader = [&reads](std::wstring_view, std::wstring_view) {
    ++reads;
    return std::wstring(L"SC");
  };
  EXPECT_EQ(LanguageFromSettings(reader), kLangChinese);
  EXPECT_EQ(reads, 2);
}

struct FontCase {
  int16_t lang;
  std::wstring face;
  int points;
  int charset;
};

TEST(SetUpFonts, FaceSizeCharsetAndBoldPerLanguage) {
  const FontCase cases[] = {
      {kLangJapanese, L"\xFF2D\xFF33\x0020\xFF30\x30B4\x30B7\x30C3\x30AF", 11, 128},
      {kLangChinese, L"\x5B8B\x4F53", 11, 134},
      {kLangEnglish, L"", 10, 1},
  };
  for (const FontCase& c : cases) {
    MainModule shared;
    shared.LangId = c.lang;
    SetUpFonts(shared);
    EXPECT_EQ(shared.FontNormal, (FontSpec{c.face, c.points, c.charset, false})) << c.lang;
    EXPECT_EQ(shared.FontBold, (FontSpec{c.face, c.points, c.charset, true})) << c.lang;
  }
}

// A string table where every id holds "id:<n>".
std::wstring FakeText(int id) { return L"id:" + std::to_wstring(id); }

TEST(PrepareMain, NoSettingsNoArgumentsGivesEnglishTexts) {
  MainModule shared;
  PrepareMain(shared, {[](std::wstring_view, std::wstring_view) { return std::wstring(L"ERROR"); },
                       L"", FakeText});
  EXPECT_EQ(shared.LangId, kLangEnglish);
  EXPECT_EQ(shared.UiText[ui_slot::kChange], L"id:4215");
  EXPECT_EQ(shared.UiText[ui_slot::kBaudRate], L"id:4001");
  EXPECT_EQ(shared.FontNormal.points, 10);
}

TEST(LoadUiTexts, FillsOnlyTheTwentySlotsFromTheLanguageBlock) {
  for (int base : {0, 2000, 4000}) {
    UiTexts texts;
    LoadUiTexts(texts, base, FakeText);
    int filled = 0;
    for (int slot = 0; slot < kUiTextSlots; ++slot) {
      const std::wstring& text = texts[static_cast<size_t>(slot)];
      if (!text.empty()) {
        ++filled;
        EXPECT_EQ(text, L"id:" + std::to_wstring(base + slot));
      }
    }
    EXPECT_EQ(filled, 20);
    EXPECT_TRUE(texts[3].empty());
    EXPECT_EQ(texts[ui_slot::kOnlyOneAxis], L"id:" + std::to_wstring(base + 216));
  }
}

TEST(UiTextBase, PerLanguage) {
  EXPECT_EQ(UiTextBase(kLangJapanese), 0);
  EXPECT_EQ(UiTextBase(kLangChinese), 2000);
  EXPECT_EQ(UiTextBase(kLangEnglish), 4000);
}

TEST(MessageBoxes, TextsCaptionsAndStyle) {
  MainModule shared;
  shared.UiText[ui_slot::kAbnormalComm] = L"Abnormal comm.";
  shared.UiText[ui_slot::kFailedInCommunication] = L"Failed in communication on current setting.";
  shared.UiText[ui_slot::kOnlyOneAxis] =
      L"Make sure that connected amplifier and/or motor is only one.";
  EXPECT_EQ(FaultBox(shared, L"#0213"), (MessageBoxSpec{L"(#0213)\n", L"Abnormal comm.", 48}));
  EXPECT_EQ(FailureBox(shared), (MessageBoxSpec{L"Failed in communication on current setting.",
                                                L"Abnormal comm.", 48}));
  EXPECT_EQ(SingleAxisNotice(shared),
            (MessageBoxSpec{shared.UiText[ui_slot::kOnlyOneAxis], L"Quorvel", 48}));
}

struct QuotedCase {
  const char* name;
  std::wstring typed;
  std::wstring quoted;
};

class QuotedInputTest : public ::testing::TestWithParam<QuotedCase> {};

// A notice must stay a notice whatever was typed: one screen wide, its own words in their order.
TEST_P(QuotedInputTest, ShortAndShowingNothingThatBreaksTheNotice) {
  EXPECT_EQ(QuotedInput(GetParam().typed), GetParam().quoted);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QuotedInputTest,
    ::testing::Values(
        QuotedCase{"AsTyped", L" 1.5 ", L" 1.5 "}, QuotedCase{"Empty", L"", L""},
        QuotedCase{"JustShortEnough", std::wstring(32, L'7'), std::wstring(32, L'7')},
        QuotedCase{"TenThousandCharacters", std::wstring(10000, L'7'),
                   std::wstring(32, L'7') + L"\x2026"},
        QuotedCase{"ControlCharactersAndLineBreaks", L"a\x01\x1B\r\n\t\x7F\x85\x2028" L"b",
                   L"a\xFFFD\xFFFD\xFFFD\xFFFD\xFFFD\xFFFD\xFFFD\xFFFD" L"b"},
        QuotedCase{"DirectionMarks",
                   L"\x200F"
                   L"20\x202E"
                   L"ab\x2066\x061C",
                   L"\xFFFD"
                   L"20\xFFFD"
                   L"ab\xFFFD\xFFFD"},
        QuotedCase{"UnpairedSurrogates",
                   L"\xD800"
                   L"5\xDC00",
                   L"\xFFFD"
                   L"5\xFFFD"},
        QuotedCase{"PairedSurrogatesStayWholeAtTheCut",
                   std::wstring(31, L'x') + L"\xD83D\xDE00\xD83D\xDE00",
                   std::wstring(31, L'x') + L"\xD83D\xDE00\x2026"},
        QuotedCase{"OtherScriptsAsTyped", L"\xFF15\x4E94\x0665", L"\xFF15\x4E94\x0665"}),
    test::CaseName());

TEST(FormatText, ReplacesNumberedArguments) {
  EXPECT_EQ(FormatText(L"%2 then %1, 100%", {L"a", L"b"}), L"b then a, 100%");
  EXPECT_EQ(FormatText(L"%3 missing", {L"a"}), L" missing");
}

}  // namespace
}  // namespace quorvel
