// The axis window's controls as plain state, with the combo boxes' own rules: filling a list
// empties its edit field, and typed text means no list entry is chosen.
#pragma once

#include <string>
#include <vector>

#include "windows/views.h"

namespace quorvel::test {

class FakeQuorvel1View final : public Quorvel1View {
 public:
  void ApplyFonts(const FontSpec& normal, const FontSpec& bold) override {
    normalFont = normal;
    boldFont = bold;
  }
  void SetCaptions(const Quorvel1Captions& newCaptions) override { captions = newCaptions; }

  void ClearCAxisList() override {
    cAxisEntries.clear();
    cAxisText.clear();
  }
  void AddCAxisEntry(const std::wstring& text) override { cAxisEntries.push_back(text); }
  std::vector<std::wstring> CAxisEntries() const override { return cAxisEntries; }
  void ReplaceCAxisEntry(int index, const std::wstring& text) override {
    cAxisEntries.at(static_cast<size_t>(index)) = text;
  }
  void SelectCAxisEntry(int index) override { cAxisText = Entry(cAxisEntries, index); }
  std::wstring CAxisText() const override { return cAxisText; }
  void SetCAxisText(const std::wstring& text) override { cAxisText = text; }

  void SetNAxisEntries(const std::vector<std::wstring>& entries) override {
    nAxisEntries = entries;
    nAxisText.clear();
  }
  std::wstring NAxisText() const override { return nAxisText; }
  void SetNAxisText(const std::wstring& text) override { nAxisText = text; }

  void SetBaudEntries(const std::vector<std::wstring>& entries) override {
    baudEntries = entries;
    baudText.clear();
    baudIndex = -1;
  }
  void SelectBaudEntry(int index) override {
    baudText = Entry(baudEntries, index);
    baudIndex = InList(baudEntries, index) ? index : -1;
  }
  int SelectedBaudIndex() const override { return baudIndex; }
  std::wstring BaudEntryText(int index) const override { return Entry(baudEntries, index); }
  void SetBaudText(const std::wstring& text) override {
    baudText = text;
    baudIndex = -1;
  }

  std::wstring RtimText() const override { return rtimText; }
  void SetRtimText(const std::wstring& text) override { rtimText = text; }

  FontSpec normalFont;
  FontSpec boldFont;
  Quorvel1Captions captions;
  std::vector<std::wstring> cAxisEntries;
  std::wstring cAxisText;
  std::vector<std::wstring> nAxisEntries;
  std::wstring nAxisText;
  std::vector<std::wstring> baudEntries;
  std::wstring baudText;
  int baudIndex = -1;
  std::wstring rtimText;

 private:
  static bool InList(const std::vector<std::wstring>& list, int index) {
    return index >= 0 && static_cast<size_t>(index) < list.size();
  }
  static std::wstring Entry(const std::vector<std::wstring>& list, int index) {
    return InList(list, index) ? list[static_cast<size_t>(index)] : std::wstring();
  }
};

}  // namespace quorvel::test
