// The baud-rate rules: the code text formed from a value read back from address 9, the entry it
// selects, and the row of a rate typed on the command line. Input: UTF-16 units, the text of ComboBaud;
// its first four bytes are also taken as the value read back.
#include <cstring>
#include <cwchar>

#include "fuzz_support.h"
#include "axis/axis_text.h"
#include "axis/baud_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quorvel;
  const std::wstring text = fuzz::Utf16Units(data, size);

  // A rate as typed on quorvelc's command line: a row only for the digits of its own rate.
  if (const BaudRow* row = BaudRowForRate(text)) {
    std::wstring digits = text;
    if (digits.size() > 3 && (digits.back() | 0x20) == L's') {
      digits.resize(digits.size() - 3);
    }
    while (digits.size() > 1 && digits.front() == L'0') {
      digits.erase(digits.begin());
    }
    QUORVEL_FUZZ_CHECK(digits == std::to_wstring(row->rate));
  }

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
    // The window selects by the held code itself: the same entry its text selects.
    QUORVEL_FUZZ_CHECK(BaudIndexForCode(readBack) == shown);
  }
  return 0;
}
