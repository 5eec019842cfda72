#include "windows/quorvel1.h"

#include <algorithm>
#include <array>

namespace quorvel {

namespace {
constexpr const char* kQueryCommand = "Q1";
constexpr const char* kStoreCommand = "V5";
}  // namespace

void Quorvel1::OnLoad() {
  view_.ApplyFonts(shared_.FontNormal, shared_.FontBold);
  const UiTexts& t = shared_.UiText;
  using namespace ui_slot;
  view_.SetCaptions({t[kAssignAxisNumber], t[kCurrentAxisNumber], t[kAssignAxisNumber],
                     t[kBaudRate], t[kResponseDelayTime], t[kChange], t[kExit], t[kOnlyOneAxis]});

  std::vector<std::wstring> axisNumbers;
  for (int32_t axis = 0; axis < 16; ++axis) {
    axisNumbers.push_back(AxisNumberText(axis));
  }
  view_.SetNAxisEntries(axisNumbers);
  view_.SetNAxisText(L"0");

  std::vector<std::wstring> baudEntries;
  for (const BaudRow& row : kBaudTable) {
    baudEntries.emplace_back(row.entry);
  }
  view_.SetBaudEntries(baudEntries);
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
  std::array<uint8_t, 5> buffer{};
  int32_t status = 0;
  if (api_.memcmd_form1(kQueryCommand, axis, 0, 0, buffer.data(), &status) != kZvntOk) {
    return QueryResult::QueryRefused;
  }
  return ReadBackSettings(axis, false) ? QueryResult::Answered : QueryResult::ReadBackFailed;
}

bool Quorvel1::ReadBackSettings(int32_t axis, bool reload) {
  if (reload && api_.load_param(axis) != kZvntOk) {
    return false;
  }
  int32_t value = 0;
  if (api_.read_svmem(axis, kAddressBaudCode, &value) != kZvntOk) {
    return false;
  }
  view_.SelectBaudEntry(BaudCodeToIndex(BaudCodeText(value)));
  value = 0;
  if (api_.read_svmem(axis, kAddressResponseDelay, &value) != kZvntOk) {
    return false;
  }
  view_.SetRtimText(ResponseDelayText(value));
  return true;
}

void Quorvel1::ReplaceAxisEntry(int32_t oldAxis, int32_t newAxis) {
  const std::vector<std::wstring> entries = view_.CAxisEntries();
  const auto old = std::find(entries.begin(), entries.end(), AxisNumberText(oldAxis));
  if (old != entries.end()) {
    view_.ReplaceCAxisEntry(static_cast<int>(old - entries.begin()), AxisNumberText(newAxis));
  }
}

bool Quorvel1::SendV5(int32_t axis) {
  int32_t value = 0;
  int32_t status = 0;
  return api_.memcmd_form3(kStoreCommand, axis, 0, 0, &value, &status) == kZvntOk;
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
  currentAxis_ = *current;

  std::string command = "xs";
  command += static_cast<char>(digit);
  command += "00000000";
  int32_t reply1 = 0;
  int32_t reply2 = 0;
  // Neither result is examined: a renumbering that did not take shows at the second "V5", which
  // goes to the new number.
  api_.cmd_unform(currentAxis_, 1, command.c_str(), &reply1, &reply2);
  api_.exchg_2axes(currentAxis_, *newAxis);

  // From here the library addresses the axis only under its new number, so the list must not
  // offer the old one.
  ReplaceAxisEntry(currentAxis_, *newAxis);
  currentAxis_ = *newAxis;
  view_.SetCAxisText(AxisNumberText(currentAxis_));

  // The first "V5" may reach the axis while it is still taking its new number, so only the
  // second one tells whether the number was stored.
  SendV5(currentAxis_);
  if (!SendV5(currentAxis_)) {
    ShowCommFault(boxes_, shared_, kFaultRenumberStore);
    return;
  }
  if (!ReadBackSettings(currentAxis_, true)) {
    boxes_.Show(FailureBox(shared_));
  }
}

void Quorvel1::OnSetBaud() {
  const int index = view_.SelectedBaudIndex();
  const auto code = index < 0 ? std::nullopt : BaudCodeForEntry(view_.BaudEntryText(index));
  if (!code) {
    ShowCommFault(boxes_, shared_, kFaultBaudWrite);
    return;
  }
  WriteStoreReadBack(kAddressBaudCode, *code, kFaultBaudWrite, kFaultBaudStore);
}

void Quorvel1::OnSetRtim() {
  const std::wstring text = view_.RtimText();
  const auto delay = ParseResponseDelay(AsciiForm(text));
  if (!delay) {
    boxes_.Show(ExtraNotice(shared_, ExtraText::ResponseDelayInvalid, {QuotedInput(text)}));
    return;
  }
  WriteStoreReadBack(kAddressResponseDelay, *delay, kFaultDelayWrite, kFaultDelayStore);
}

void Quorvel1::WriteStoreReadBack(int32_t address, int32_t value, std::wstring_view writeFault,
                                  std::wstring_view storeFault) {
  if (api_.write_svmem(currentAxis_, address, &value) != kZvntOk) {
    ShowCommFault(boxes_, shared_, writeFault);
    return;
  }
  if (!SendV5(currentAxis_)) {
    ShowCommFault(boxes_, shared_, storeFault);
    return;
  }
  if (!ReadBackSettings(currentAxis_, true)) {
    boxes_.Show(FailureBox(shared_));
  }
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
