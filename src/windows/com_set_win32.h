// The communication set-up window.
#pragma once

#include <functional>

#include "windows/com_set.h"
#include "windows/win32_ui.h"

namespace quorvel {

class ComSetWindow final : public Win32Window, public ComSetView {
 public:
  ComSetWindow(MainModule& shared, const ZvntApi& api, KelWrapper& bus, MessageBoxService& boxes,
               WindowHost& host, std::function<void()> onDestroyed)
      : logic_(shared, api, bus, boxes, *this, host), onDestroyed_(std::move(onDestroyed)) {}

  // Creates the window hidden and runs its load handler.
  bool Create();
  ComSet& Logic() { return logic_; }

  void ApplyFonts(const FontSpec& normal, const FontSpec& bold) override;
  void SetCaptions(const ComSetCaptions& captions) override;
  void SetPortEntries(const std::vector<std::wstring>& entries) override;
  void SelectPortEntry(int index) override;
  int SelectedPortIndex() const override;
  void SetBusyVisible(bool visible) override;
  void SetButtonsVisible(bool visible) override;
  ProgressIndicator& ProgressBar1() override { return progress_; }
  bool IsNormalState() const override;
  std::pair<int, int> ScreenSize() const override;
  std::pair<int, int> WindowSize() const override;
  void MoveTo(int left, int top) override;

 private:
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void CreateControls();
  void Layout();
  void CreateFonts();

  ComSet logic_;
  std::function<void()> onDestroyed_;
  FontSpec normalSpec_;
  FontSpec boldSpec_;
  Font normal_;
  Font bold_;
  Font portFont_;
  Font label3Font_;
  Win32ProgressBar progress_;
  HWND fraSelect_ = nullptr;
  HWND label3_ = nullptr;
  HWND cmbPort_ = nullptr;
  HWND cmdOK_ = nullptr;
  HWND cmdCAN_ = nullptr;
  HWND frame1_ = nullptr;
  HWND lblMsg_[2] = {nullptr, nullptr};
};

}  // namespace quorvel
