#include "windows/quorvel1.h"

#include <algorithm>

namespace quorvel {

void Quorvel1::OnLoad() {
  view_.ApplyFonts(shared_.FontNormal, shared_.FontBold);
  const UiTexts& t = shared_.UiText;
  using namespace ui_slot;
  auto spoken = [this](ExtraText which) { return shared_.Extra[static_cast<size_t>(which)]; };
  view_.SetCaptions({t[kAssignAxisNumber], t[kCurrentAxisNumber], t[kAssignAxisNumber],
                     t[kBaudRate], t[kResponseDelayTime], t[kChange], t[kExit], t[kOnlyOneAxis],
                     spoken(ExtraText::ChangeAxisNumberName), spoken(ExtraText::ChangeBaudRateName),
                     spoken(ExtraText::ChangeResponseDelayName),
                     spoken(ExtraText::ResponseDelayBoxName)});

  std::vector<std::wstring> axisNumbers;
  for (int32_t axis = 0; axis < 16; ++axis) {
    axisNumbers.push_back(AxisNumberText(axis));
  }
  view_.SetNAxisEntries(axisNumbers);
  view_.SetNAxisText(L"0");

  view_.SetBaudEntries(BaudListEntries());
  view_.SetBaudText(kBaudTable[0].entry);
  view_.SetRtimText(L"255");
}

void Quorvel1::SelectAxisEntry(int index) {
  view_.SelectCAxisEntry(index);
  OnCurrentAxisSelected();
}

void Quorvel1::OnCurrentAxisSelected() {
  const std::wstring text = view_.CAxisText();
  const auto axis = ParseAxisNumber(AsciiForm(text));
  if (!axis) {
    boxes_.Show(ExtraNotice(shared_, ExtraText::CurrentAxisInvalid, {QuotedInput(text)}));
    return;
  }
  currentAxis_ = *axis;
  switch (QueryAndReadBack(currentAxis_)) {
    case QueryResult::Answered:
      break;
    case QueryResult::QueryRefused:
      ShowCommFault(boxes_, shared_, kFaultQuery);
      break;
    case QueryResult::ReadBackFailed:
      boxes_.Show(FailureBox(shared_));
      break;
  }
}

QueryResult Quorvel1::QueryAndReadBack(int32_t axis) {
  if (!steps_.Query(axis)) {
    return QueryResult::QueryRefused;
  }
  return ReadBackSettings(axis, false) ? QueryResult::Answered : QueryResult::ReadBackFailed;
}

bool Quorvel1::ReadBackSettings(int32_t axis, bool reload) {
  return ShowReadBack(steps_.Read(axis, reload));
}

bool Quorvel1::ShowReadBack(const ReadBack& readBack) {
  if (readBack.baudCode) {
    view_.SelectBaudEntry(BaudIndexForCode(*readBack.baudCode));
  }
  if (readBack.responseDelay) {
    view_.SetRtimText(ResponseDelayText(*readBack.responseDelay));
  }
  return readBack.complete();
}

void Quorvel1::ReplaceAxisEntry(int32_t oldAxis, int32_t newAxis) {
  const std::vector<std::wstring> entries = view_.CAxisEntries();
  const auto old = std::find(entries.begin(), entries.end(), AxisNumberText(oldAxis));
  if (old != entries.end()) {
    view_.ReplaceCAxisEntry(static_cast<int>(old - entries.begin()), AxisNumberText(newAxis));
  }
}

void Quorvel1::OnSetAxis() {
  const std::wstring newText = view_.NAxisText();
  if (newText.empty()) {
    return;
  }
  if (shared_.AxisCount > 1) {
    boxes_.Show(SingleAxisNotice(shared_));
    return;
  }
  // Both numbers are checked before anything is sent: a bad digit must not leave the axis
  // renumbered to something the program cannot address.
  const std::wstring currentText = view_.CAxisText();
  const auto current = ParseAxisNumber(AsciiForm(currentText));
  if (!current) {
    boxes_.Show(ExtraNotice(shared_, ExtraText::CurrentAxisInvalid, {QuotedInput(currentText)}));
    return;
  }
  // What is sent is the digit's ASCII form, whatever the input method typed.
  const wchar_t digit = AsciiForm(newText).back();
  const auto newAxis = HexDigitValue(digit);
  if (!newAxis) {
    boxes_.Show(ExtraNotice(shared_, ExtraText::NewAxisInvalid, {QuotedInput(newText)}));
    return;
  }
  const int32_t oldAxis = *current;
  currentAxis_ = oldAxis;
  // Once the number is sent, the library addresses the axis only under its new number, so the
  // list must not offer the old one.
  const SettingChange renumbered =
      ChangeAxisNumber(steps_, oldAxis, {*newAxis, static_cast<char>(digit)}, [&] {
        ReplaceAxisEntry(oldAxis, *newAxis);
        currentAxis_ = *newAxis;
        view_.SetCAxisText(AxisNumberText(currentAxis_));
      });

  if (ShowChange(renumbered) && !renumbered.kept) {
    boxes_.Show(ExtraNotice(shared_, ExtraText::AxisNumberNotKept,
                            {AxisNumberText(oldAxis), AxisNumberText(currentAxis_)}));
  }
}

void Quorvel1::OnSetBaud() {
  // The list is the table, in its order: the selected entry is its row.
  const BaudRow* row = BaudRowAt(view_.SelectedBaudIndex());
  if (row == nullptr) {
    ShowCommFault(boxes_, shared_, kFaultBaudWrite);
    return;
  }
  const SettingChange change = ChangeSetting(steps_, currentAxis_, kBaudSetting, row->code);
  if (ShowChange(change) && !change.kept) {
    // The list shows the held code by its last two digits; the notice names the whole value.
    const int32_t held = *change.Held(kBaudSetting);
    const BaudRow* heldRow = BaudRowForExactCode(held);
    boxes_.Show(ExtraNotice(
        shared_, ExtraText::BaudRateNotKept,
        {row->entry, BaudCodeText(row->code),
         heldRow != nullptr ? std::wstring(heldRow->entry)
                            : shared_.Extra[static_cast<size_t>(ExtraText::BaudCodeOutsideTable)],
         BaudCodeFullText(held)}));
  }
}

void Quorvel1::OnSetRtim() {
  const std::wstring text = view_.RtimText();
  const auto delay = ParseResponseDelay(AsciiForm(text));
  if (!delay) {
    boxes_.Show(ExtraNotice(shared_, ExtraText::ResponseDelayInvalid, {QuotedInput(text)}));
    return;
  }
  const SettingChange change = ChangeSetting(steps_, currentAxis_, kDelaySetting, *delay);
  if (ShowChange(change) && !change.kept) {
    boxes_.Show(ExtraNotice(shared_, ExtraText::ResponseDelayNotKept,
                            {std::to_wstring(*delay),
                             std::to_wstring(*change.Held(kDelaySetting))}));
  }
}

bool Quorvel1::ShowChange(const SettingChange& change) {
  ShowReadBack(change.result.readBack);
  if (!change.fault.empty()) {
    ShowCommFault(boxes_, shared_, change.fault);
    return false;
  }
  if (change.result.step == ChangeStep::ReadBackFailed) {
    boxes_.Show(FailureBox(shared_));
    return false;
  }
  return true;
}

void Quorvel1::OnExit() {
  bus_.CloseBus();
  host_.UnloadComSet();
  host_.UnloadQuorvel1();
}

void Quorvel1::OnUnload() {
  bus_.CloseBus();
  host_.UnloadComSet();
}

}  // namespace quorvel
