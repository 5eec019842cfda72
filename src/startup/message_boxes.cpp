#include "startup/message_boxes.h"

namespace quorvel {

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

void ShowCommFault(MessageBoxService& boxes, const MainModule& shared, std::wstring_view code) {
  boxes.Show(FaultBox(shared, code));
}

}  // namespace quorvel
