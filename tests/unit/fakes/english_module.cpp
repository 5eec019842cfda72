#include "unit/fakes/english_module.h"

#include "common/expected_texts.h"

namespace quorvel::test {

MainModule EnglishModule() {
  MainModule shared;
  shared.LangId = kLangEnglish;
  SetUpFonts(shared);
  for (const ExpectedText& text : kExpectedUiTexts) {
    shared.UiText[static_cast<size_t>(text.slot)] = text.english;
  }
  shared.Extra = {
      L"Cannot find %1.",
      L"%1 has no %2.",
      L"\"%1\" is not a current axis number.",
      L"\"%1\" is not an axis number.",
      L"\"%1\" is not a response delay time.",
      L"%1 is 64-bit.",
      L"%1 is 32-bit.",
      L"%1 failed: %2 %3.",
      L"%1 failed (%2).",
      L"Baud rate not kept: wrote %1 (%2), holds %3 (%4).",
      L"Delay not kept: wrote %1, holds %2.",
      L"Axis %1 renumbered to %2 does not answer.",
      L"No %1 here.",
      L"%1 in use.",
      L"No bus on %1.",
      L"No axis on %1.",
      L"%1 still setting up after %2 s.",
      L"%1 error %2: %3.",
      L"%1 silent for %2 s.",
      L"Axis %2 on %1 refused Q1 (%3).",
      L"Axis %2 on %1 not read.",
      L"No axis window for %1.",
      L"no rate of the table",
  };
  return shared;
}

}  // namespace quorvel::test
