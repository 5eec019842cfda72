// Reads the texts straight out of the built quorvel.exe.
#include <gtest/gtest.h>

#include <array>

#include "common/expected_texts.h"
#include "startup/main_module.h"
#include "startup/message_boxes.h"
#include "test_support.h"

namespace quorvel {
namespace {

class StringTableTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::wstring exe = test::BuildBinDirectory() + L"\\quorvel.exe";
    module_ = LoadLibraryExW(exe.c_str(), nullptr,
                             LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module_, nullptr);
  }
  static void TearDownTestSuite() { FreeLibrary(module_); }

  static std::wstring Text(int id) {
    const wchar_t* text = nullptr;
    const int length =
        LoadStringW(module_, static_cast<UINT>(id), reinterpret_cast<LPWSTR>(&text), 0);
    return length > 0 ? std::wstring(text, static_cast<size_t>(length)) : std::wstring{};
  }

  static HMODULE module_;
};

HMODULE StringTableTest::module_ = nullptr;

TEST_F(StringTableTest, EverySlotInAllThreeLanguages) {
  for (const test::ExpectedText& row : test::kExpectedUiTexts) {
    EXPECT_EQ(Text(row.slot), row.japanese) << "slot " << row.slot;
    EXPECT_EQ(Text(2000 + row.slot), row.chinese) << "slot " << row.slot;
    EXPECT_EQ(Text(4000 + row.slot), row.english) << "slot " << row.slot;
  }
}

TEST_F(StringTableTest, TheTrailingAndDoubleSpacesOfSlot211Survive) {
  EXPECT_EQ(Text(4000 + ui_slot::kAxisNumberCannotBeAssigned).back(), L' ');
  EXPECT_NE(Text(ui_slot::kAxisNumberCannotBeAssigned).find(L"\x3002  "), std::wstring::npos);
}

TEST_F(StringTableTest, OwnNoticesExistInEveryLanguageWithTheirArguments) {
  // How many arguments each notice is given, in the order of ExtraText.
  constexpr std::array<int, static_cast<size_t>(ExtraText::Count)> kArguments = {
      1, 2, 1, 1, 1, 1, 1, 3, 2, 4, 2, 2, 1, 1, 1, 1, 2, 3, 2, 3, 2, 1, 0, 0, 0, 0, 0};
  for (int base : {0, 2000, 4000}) {
    for (int i = 0; i < static_cast<int>(ExtraText::Count); ++i) {
      const int id = base + kExtraTextFirstId + i;
      const std::wstring text = Text(id);
      for (int argument = 1; argument <= 4; ++argument) {
        const bool given = argument <= kArguments[static_cast<size_t>(i)];
        EXPECT_EQ(text.find(L"%" + std::to_wstring(argument)) != std::wstring::npos, given)
            << id << " %" << argument;
      }
    }
  }
}

TEST_F(StringTableTest, SpokenNamesInAllThreeLanguages) {
  for (const test::ExpectedSpokenName& row : test::kExpectedSpokenNames) {
    const int id = kExtraTextFirstId + static_cast<int>(row.text);
    EXPECT_EQ(Text(id), row.japanese) << id;
    EXPECT_EQ(Text(2000 + id), row.chinese) << id;
    EXPECT_EQ(Text(4000 + id), row.english) << id;
  }
}

TEST_F(StringTableTest, UnusedIdsStayEmpty) {
  for (int id : {0, 3, 97, 217, 299, 327, 2003, 2327, 4003, 4217, 4327, 6001}) {
    EXPECT_EQ(Text(id), L"") << id;
  }
}

TEST_F(StringTableTest, FaultBoxInEnglishAndJapanese) {
  struct Case {
    int16_t lang;
    const wchar_t* caption;
  };
  for (const Case& c :
       {Case{kLangEnglish, L"Abnormal comm."}, Case{kLangJapanese, L"\x901A\x4FE1\x7570\x5E38"}}) {
    MainModule shared;
    LoadUiTexts(shared.UiText, UiTextBase(c.lang), [](int id) { return Text(id); });
    EXPECT_EQ(FaultBox(shared, L"#0213"), (MessageBoxSpec{L"(#0213)\n", c.caption, 48}));
  }
}

TEST_F(StringTableTest, IconVersionAndManifestAreCarried) {
  EXPECT_NE(FindResourceW(module_, MAKEINTRESOURCEW(1), RT_GROUP_ICON), nullptr);
  EXPECT_NE(FindResourceW(module_, MAKEINTRESOURCEW(1), RT_VERSION), nullptr);
  HRSRC manifest = FindResourceW(module_, MAKEINTRESOURCEW(1), RT_MANIFEST);
  ASSERT_NE(manifest, nullptr);
  const auto* bytes = static_cast<const char*>(LockResource(LoadResource(module_, manifest)));
  const std::string text(bytes, SizeofResource(module_, manifest));
  EXPECT_NE(text.find("PerMonitorV2"), std::string::npos);
  EXPECT_NE(text.find("Microsoft.Windows.Common-Controls"), std::string::npos);
  EXPECT_NE(text.find("asInvoker"), std::string::npos);
}

}  // namespace
}  // namespace quorvel
