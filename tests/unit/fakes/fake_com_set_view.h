// The set-up window's controls as plain state.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "unit/fakes/fake_progress.h"
#include "windows/views.h"

namespace quorvel::test {

class FakeComSetView final : public ComSetView {
 public:
  void ApplyFonts(const FontSpec& normal, const FontSpec& bold) override {
    normalFont = normal;
    boldFont = bold;
  }
  void SetCaptions(const ComSetCaptions& newCaptions) override { captions = newCaptions; }
  void SetPortEntries(const std::vector<PortEntry>& entries) override {
    portEntries = entries;
    selectedPort = -1;
  }
  // Like the list control: an index outside the list selects nothing.
  void SelectPortEntry(int index) override {
    selectedPort = index >= 0 && static_cast<size_t>(index) < portEntries.size() ? index : -1;
  }
  int SelectedPortIndex() const override { return selectedPort; }
  void SetBusyVisible(bool visible) override { busyVisible = visible; }
  void SetButtonsVisible(bool visible) override { buttonsVisible = visible; }
  ProgressIndicator& ProgressBar1() override { return progress; }
  bool IsNormalState() const override { return normalState; }
  std::pair<int, int> ScreenSize() const override { return screen; }
  std::pair<int, int> WindowSize() const override { return window; }
  void MoveTo(int left, int top) override { moves.emplace_back(left, top); }
  void SetSearchReason(const std::wstring& text) override { searchReason = text; }

  FontSpec normalFont;
  FontSpec boldFont;
  ComSetCaptions captions;
  std::vector<PortEntry> portEntries;
  int selectedPort = -1;
  // A fresh window shows every control until its load handler says otherwise.
  bool busyVisible = true;
  bool buttonsVisible = true;
  FakeProgress progress;
  bool normalState = true;
  std::pair<int, int> screen{1366, 768};
  std::pair<int, int> window{301, 260};
  std::vector<std::pair<int, int>> moves;
  std::wstring searchReason;
};

}  // namespace quorvel::test
