#include "axis/baud_table.h"

#include <optional>

namespace quorvel {
namespace {

constexpr wchar_t kHexDigits[] = L"0123456789ABCDEF";

uint32_t ShownBits(int32_t code) { return static_cast<uint32_t>(code) & 0xFF; }

// The code a text shows when it is two upper-case hex digits, as BaudCodeText makes them.
std::optional<int32_t> ShownCode(std::wstring_view text) {
  if (text.size() != 2) {
    return std::nullopt;
  }
  const std::wstring_view digits(kHexDigits, 16);
  int32_t code = 0;
  for (const wchar_t c : text) {
    const size_t digit = digits.find(c);
    if (digit == std::wstring_view::npos) {
      return std::nullopt;
    }
    code = code * 16 + static_cast<int32_t>(digit);
  }
  return code;
}

int16_t LastIndex(BaudTable table) { return static_cast<int16_t>(table.size() - 1); }

template <typename Matches>
const BaudRow* FindRow(BaudTable table, Matches matches) {
  for (const BaudRow& row : table) {
    if (matches(row)) {
      return &row;
    }
  }
  return nullptr;
}

}  // namespace

std::wstring BaudCodeText(int32_t code) {
  const auto bits = static_cast<uint32_t>(code);
  return {kHexDigits[(bits >> 4) & 0xF], kHexDigits[bits & 0xF]};
}

std::wstring BaudCodeFullText(int32_t code) {
  std::wstring text;
  for (auto bits = static_cast<uint32_t>(code); bits != 0 || text.size() < 2; bits >>= 4) {
    text.insert(text.begin(), kHexDigits[bits & 0xF]);
  }
  return text;
}

std::vector<std::wstring> BaudListEntries(BaudTable table) {
  std::vector<std::wstring> entries;
  for (const BaudRow& row : table) {
    entries.emplace_back(row.entry);
  }
  return entries;
}

const BaudRow* BaudRowForCode(int32_t code, BaudTable table) {
  return FindRow(table,
                 [code](const BaudRow& row) { return ShownBits(row.code) == ShownBits(code); });
}

// A code outside the table shows as the last entry, its fastest rate: the list always shows an
// entry, and can show only what it holds. The notices that name what an axis holds say "?"
// instead, since they must not claim a rate.
int16_t BaudIndexForCode(int32_t code, BaudTable table) {
  const BaudRow* row = BaudRowForCode(code, table);
  return row != nullptr ? static_cast<int16_t>(row - table.data()) : LastIndex(table);
}

// Any text that is not a code's two digits, a code outside the table included, selects the last
// entry.
int16_t BaudCodeToIndex(std::wstring_view codeText, BaudTable table) {
  const auto code = ShownCode(codeText);
  return code ? BaudIndexForCode(*code, table) : LastIndex(table);
}

const BaudRow* BaudRowAt(int index, BaudTable table) {
  return index >= 0 && static_cast<size_t>(index) < table.size()
             ? &table[static_cast<size_t>(index)]
             : nullptr;
}

const BaudRow* BaudRowForExactCode(int32_t code, BaudTable table) {
  return FindRow(table, [code](const BaudRow& row) { return row.code == code; });
}

const BaudRow* BaudRowForRate(std::wstring_view text, BaudTable table) {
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
  return FindRow(table, [rate](const BaudRow& row) { return row.rate == rate; });
}

std::string BaudRatesText(BaudTable table) {
  std::string text;
  for (const BaudRow& row : table) {
    text += (text.empty() ? "" : " ") + std::to_string(row.rate);
  }
  return text;
}

std::string BaudText(int32_t code, BaudTable table) {
  const BaudRow* row = BaudRowForExactCode(code, table);
  const std::string number = "code " + std::to_string(code);
  return row != nullptr ? std::to_string(row->rate) + " bps (" + number + ")"
                        : number + " (not a rate of the table)";
}

}  // namespace quorvel
