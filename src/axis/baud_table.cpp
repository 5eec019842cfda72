#include "axis/baud_table.h"

namespace quorvel {

std::wstring BaudCodeText(int32_t code) {
  static constexpr wchar_t kHexDigits[] = L"0123456789ABCDEF";
  const auto bits = static_cast<uint32_t>(code);
  return {kHexDigits[(bits >> 4) & 0xF], kHexDigits[bits & 0xF]};
}

std::wstring BaudCodeFullText(int32_t code) {
  static constexpr wchar_t kHexDigits[] = L"0123456789ABCDEF";
  std::wstring text;
  for (auto bits = static_cast<uint32_t>(code); bits != 0 || text.size() < 2; bits >>= 4) {
    text.insert(text.begin(), kHexDigits[bits & 0xF]);
  }
  return text;
}

// Every row but the last is matched by its code's text; any other text, a code outside the
// table included, selects the last entry. So the list always shows an entry, and a code the
// table lacks shows as its fastest rate: the list can show only what it holds. The notices that
// name what an axis holds say "?" instead, since they must not claim a rate.
int16_t BaudCodeToIndex(std::wstring_view codeText) {
  for (size_t i = 0; i + 1 < kBaudTable.size(); ++i) {
    if (codeText == BaudCodeText(kBaudTable[i].code)) {
      return static_cast<int16_t>(i);
    }
  }
  return static_cast<int16_t>(kBaudTable.size() - 1);
}

const BaudRow* BaudRowAt(int index) {
  return index >= 0 && static_cast<size_t>(index) < kBaudTable.size()
             ? &kBaudTable[static_cast<size_t>(index)]
             : nullptr;
}

const BaudRow* BaudRowForCode(int32_t code) {
  const std::wstring shown = BaudCodeText(code);
  for (const BaudRow& row : kBaudTable) {
    if (BaudCodeText(row.code) == shown) {
      return &row;
    }
  }
  return nullptr;
}

const BaudRow* BaudRowForExactCode(int32_t code) {
  for (const BaudRow& row : kBaudTable) {
    if (row.code == code) {
      return &row;
    }
  }
  return nullptr;
}

const BaudRow* BaudRowForRate(std::wstring_view text) {
  if (text.size() > 3) {
    const std::wstring_view tail = text.substr(text.size() - 3);
    if ((tail[0] | 0x20) == L'b' && (tail[1] | 0x20) == L'p' && (tail[2] | 0x20) == L's') {
      text.remove_suffix(3);
    }
  }
  if (text.empty() || text.size() > 10) {
    return nullptr;
  }
  int64_t rate = 0;
  for (wchar_t c : text) {
    if (c < L'0' || c > L'9') {
      return nullptr;
    }
    rate = rate * 10 + (c - L'0');
  }
  for (const BaudRow& row : kBaudTable) {
    if (row.rate == rate) {
      return &row;
    }
  }
  return nullptr;
}

std::string BaudRatesText() {
  std::string text;
  for (const BaudRow& row : kBaudTable) {
    text += (text.empty() ? "" : " ") + std::to_string(row.rate);
  }
  return text;
}

}  // namespace quorvel
