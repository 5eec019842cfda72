#include "startup/main_module.h"

#include <cwctype>

namespace quorvel {

int16_t LanguageFromSettings(const SettingsReader& readItem) {
  if (readItem(L"Config", L"LANG") == L"JP") {
    return kLangJapanese;
  }
  // Read again rather than kept from above, as the tool always has: the file does not change in
  // between, so this costs one read and changes nothing.
  if (readItem(L"Config", L"LANG") == L"SC") {
    return kLangChinese;
  }
  return kLangEnglish;
}

std::vector<std::wstring> SplitCommandLine(std::wstring_view args) {
  std::vector<std::wstring> words;
  if (args.empty()) {
    return words;
  }
  size_t start = 0;
  for (;;) {
    const size_t space = args.find(L' ', start);
    if (space == std::wstring_view::npos) {
      words.emplace_back(args.substr(start));
      return words;
    }
    words.emplace_back(args.substr(start, space - start));
    start = space + 1;
  }
}

int16_t ApplyCommandLine(int16_t langId, std::wstring_view args) {
  for (std::wstring word : SplitCommandLine(args)) {
    if (word.empty() || word.front() != L'-') {
      continue;
    }
    for (wchar_t& c : word) {
      c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    }
    if (word == L"-C") {
      langId = kLangChinese;
    } else if (word == L"-E") {
      langId = kLangEnglish;
    } else if (word == L"-J") {
      langId = kLangJapanese;
    }
  }
  return langId;
}

bool TraceRequested(const SettingsReader& readItem, std::wstring_view args) {
  for (std::wstring word : SplitCommandLine(args)) {
    for (wchar_t& c : word) {
      c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    }
    if (word == L"/trace" || word == L"-trace") {
      return true;
    }
  }
  return readItem(L"Config", L"TRACE") == L"1";
}

void SetUpFonts(MainModule& shared) {
  // The face names are built from their character codes so that no source encoding can alter them.
  static constexpr wchar_t kJapaneseFace[] = {0xFF2D, 0xFF33, 0x0020, 0xFF30, 0x30B4,
                                              0x30B7, 0x30C3, 0x30AF, 0};
  static constexpr wchar_t kChineseFace[] = {0x5B8B, 0x4F53, 0};
  FontSpec normal;
  switch (shared.LangId) {
    case kLangJapanese:
      normal = {kJapaneseFace, 11, kCharsetShiftJis, false};
      break;
    case kLangChinese:
      normal = {kChineseFace, 11, kCharsetGb2312, false};
      break;
    default:
      normal = {L"", 10, kCharsetDefault, false};
      break;
  }
  shared.FontNormal = normal;
  shared.FontBold = normal;
  shared.FontBold.bold = true;
}

int UiTextBase(int16_t langId) {
  switch (langId) {
    case kLangJapanese:
      return 0;
    case kLangChinese:
      return 2000;
    default:
      return 4000;
  }
}

void PrepareMain(MainModule& shared, const StartupPlatform& platform) {
  shared.LangId = LanguageFromSettings(platform.readSetting);
  shared.LangId = ApplyCommandLine(shared.LangId, platform.commandArgs);
  SetUpFonts(shared);
  LoadUiTexts(shared.UiText, UiTextBase(shared.LangId), platform.loadText);
  LoadExtraTexts(shared.Extra, UiTextBase(shared.LangId), platform.loadText);
}

}  // namespace quorvel
