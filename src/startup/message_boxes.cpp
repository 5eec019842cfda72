#include "startup/message_boxes.h"

namespace quorvel {

namespace {

bool IsHighSurrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Control characters and line breaks, and the marks that turn the direction of what follows.
bool BreaksTheNotice(wchar_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
         c == 0x2028 || c == 0x2029 || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

MessageBoxSpec FailureBox(const MainModule& shared) {
  return {shared.UiText[ui_slot::kFailedInCommunication], shared.UiText[ui_slot::kAbnormalComm],
          kMessageBoxStyle};
}

MessageBoxSpec FaultBox(const MainModule& shared, std::wstring_view code) {
  std::wstring text = L"(";
  text += code;
  text += L")\n";
  return {std::move(text), shared.UiText[ui_slot::kAbnormalComm], kMessageBoxStyle};
}

MessageBoxSpec SingleAxisNotice(const MainModule& shared) {
  return {shared.UiText[ui_slot::kOnlyOneAxis], kProgramTitle, kMessageBoxStyle};
}

MessageBoxSpec ExtraNotice(const MainModule& shared, ExtraText which,
                           std::initializer_list<std::wstring_view> args) {
  return {FormatText(shared.Extra[static_cast<size_t>(which)], args), kProgramTitle,
          kMessageBoxStyle};
}

std::wstring QuotedInput(std::wstring_view typed) {
  constexpr wchar_t kReplacement = 0xFFFD;
  std::wstring quoted;
  size_t characters = 0;
  for (size_t i = 0; i < typed.size(); ++i, ++characters) {
    if (characters == kQuotedCharacters) {
      quoted += L'\x2026';
      break;
    }
    const wchar_t c = typed[i];
    if (IsHighSurrogate(c) && i + 1 < typed.size() && IsLowSurrogate(typed[i + 1])) {
      quoted += c;
      quoted += typed[++i];
    } else if (IsHighSurrogate(c) || IsLowSurrogate(c) || BreaksTheNotice(c)) {
      quoted += kReplacement;
    } else {
      quoted += c;
    }
  }
  return quoted;
}

void ShowCommFault(MessageBoxService& boxes, const MainModule& shared, std::wstring_view code) {
  boxes.Show(FaultBox(shared, code));
}

}  // namespace quorvel
