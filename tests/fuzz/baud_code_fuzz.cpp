// The baud-rate rules: the code text formed from a value read back from address 9, the entry it
// selects, and the code written for an entry's text. Input: UTF-16 units, the text of ComboBaud;
// its first four bytes are also taken as the value read back.
#include <cstring>
#include <cwchar>

#include "fuzz_support.h"
#include "windows/axis_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quorvel;
  const std::wstring text = fuzz::Utf16Units(data, size);

  const std::optional<int32_t> code = BaudCodeForEntry(text);
  size_t matches = 0;
  for (size_t i = 0; i < kBaudTable.size(); ++i) {
    if (text == kBaudTable[i].entry) {
      ++matches;
      QUORVEL_FUZZ_CHECK(code == kBaudTable[i].code);
      QUORVEL_FUZZ_CHECK(BaudCodeToIndex(BaudCodeText(*code)) == static_cast<int16_t>(i));
    }
  }
  QUORVEL_FUZZ_CHECK(code.has_value() == (matches == 1));

  const int16_t index = BaudCodeToIndex(text);
  QUORVEL_FUZZ_CHECK(index >= 0 && index <= 7);
  if (index < 7) {
    QUORVEL_FUZZ_CHECK(text == BaudCodeText(kBaudTable[static_cast<size_t>(index)].code));
  }

  if (size >= 4) {
    int32_t readBack = 0;
    std::memcpy(&readBack, data, sizeof(readBack));
    wchar_t hex[16] = {};
    std::swprintf(hex, 16, L"%08X", static_cast<unsigned>(readBack));
    const std::wstring codeText = BaudCodeText(readBack);
    QUORVEL_FUZZ_CHECK(codeText == std::wstring_view(hex + 6, 2));
    const int16_t shown = BaudCodeToIndex(codeText);
    QUORVEL_FUZZ_CHECK(shown >= 0 && shown <= 7);
  }
  return 0;
}
