// The communication set-up window.
#pragma once

#include <functional>

#include "windows/base_window_win32.h"
#include "windows/com_set.h"
#include "windows/control_ids.h"
#include "windows/controls_win32.h"

namespace quorvel {

class ComSetWindow final : public BaseWindow, public ComSetView {
 public:
  ComSetWindow(MainModule& shared, const ZvntApi& api, KelWrapper& bus, MessageBoxService& boxes,
               SerialPortList& ports, WindowHost& host, std::function<void()> onDestroyed);

  // Creates the window hidden and runs its load handler.
  bool Create();
  ComSet& Logic() { return logic_; }

  void ApplyFonts(const FontSpec& normal, const FontSpec& bold) override;
  void SetCaptions(const ComSetCaptions& captions) override;
  void SetPortEntries(const std::vector<PortEntry>& entries) override;
  void SelectPortEntry(int index) override;
  int SelectedPortIndex() const override;
  void SetBusyVisible(bool visible) override;
  void SetButtonsVisible(bool visible) override;
  ProgressIndicator& ProgressBar1() override { return progress_; }
  bool IsNormalState() const override;
  std::pair<int, int> ScreenSize() const override;
  std::pair<int, int> WindowSize() const override;
  void MoveTo(int left, int top) override;
  void SetSearchReason(const std::wstring& text) override;

 private:
  void CreateFonts() override;
  void Layout() override;
  // The port list draws its entries itself: an entry's device name beside its number.
  void SizePortList();
  void DrawPortEntry(const DRAWITEMSTRUCT& item) const;
  void OnUnload() override { logic_.OnUnload(); }
  void OnActivated() override { logic_.OnActivate(); }
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  ComboBox Port() const { return ComboBox(Control(control_id::kCmbPort)); }

  ComSet logic_;
  ProgressBar progress_;
  std::vector<PortEntry> portEntries_;
  int portNumberWidth_ = 0;  // pixels: the widest number, where the device names begin
  Font deviceNames_;         // the open list's device names, made when the first name is known
  UINT deviceNamesDpi_ = 0;  // the dots per inch deviceNames_ was made for; 0 before it is made
};

}  // namespace quorvel
