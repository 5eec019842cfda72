// The interface language from the settings file's LANG value and the command line.
// Input: UTF-16 units; the LANG value, a line feed, then the command line after the program's name.
#include "fuzz_support.h"
#include "startup/main_module.h"

namespace quorvel {
namespace {

// The rules written out once more, plainly: the last word that is -C, -E or -J in either case
// wins; without one the file decides.
int16_t ExpectedLanguage(std::wstring_view lang, std::wstring_view args) {
  int16_t expected = lang == L"JP" ? kLangJapanese : lang == L"SC" ? kLangChinese : kLangEnglish;
  size_t start = 0;
  while (!args.empty() && start <= args.size()) {
    const size_t end = std::min(args.find(L' ', start), args.size());
    const std::wstring_view word = args.substr(start, end - start);
    if (word.size() == 2 && word[0] == L'-') {
      switch (word[1]) {
        case L'C':
        case L'c':
          expected = kLangChinese;
          break;
        case L'E':
        case L'e':
          expected = kLangEnglish;
          break;
        case L'J':
        case L'j':
          expected = kLangJapanese;
          break;
        default:
          break;
      }
    }
    start = end + 1;
  }
  return expected;
}

void CheckSplit(std::wstring_view args) {
  const std::vector<std::wstring> words = SplitCommandLine(args);
  if (args.empty()) {
    QUORVEL_FUZZ_CHECK(words.empty());
    return;
  }
  std::wstring joined;
  for (size_t i = 0; i < words.size(); ++i) {
    QUORVEL_FUZZ_CHECK(words[i].find(L' ') == std::wstring::npos);
    joined += (i == 0 ? L"" : L" ") + words[i];
  }
  QUORVEL_FUZZ_CHECK(joined == args);
}

}  // namespace
}  // namespace quorvel

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quorvel;
  const std::wstring input = fuzz::Utf16Units(data, size);
  const auto [lang, args] = fuzz::SplitOnce(input, L'\n');
  CheckSplit(args);

  MainModule shared;
  const StartupPlatform platform{
      [lang = std::wstring(lang)](std::wstring_view, std::wstring_view) { return lang; },
      std::wstring(args), [](int id) { return L"id:" + std::to_wstring(id); }};
  PrepareMain(shared, platform);
  QUORVEL_FUZZ_CHECK(shared.LangId == ExpectedLanguage(lang, args));
  QUORVEL_FUZZ_CHECK(shared.UiText[200] ==
                     L"id:" + std::to_wstring(UiTextBase(shared.LangId) + 200));
  QUORVEL_FUZZ_CHECK(shared.FontBold.bold && !shared.FontNormal.bold);
  return 0;
}
