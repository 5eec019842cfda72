// The axis window.
#pragma once

#include <functional>

#include "windows/base_window_win32.h"
#include "windows/control_ids.h"
#include "windows/controls_win32.h"
#include "windows/quorvel1.h"

namespace quorvel {

// Implements Quorvel1View for logic_ by passing each list or text call to a thin wrapper around
// the matching child control. Entries and texts live in the controls, not in members here, so a
// getter reads whatever the control holds at that moment.
class Quorvel1Window final : public BaseWindow, public Quorvel1View {
 public:
  Quorvel1Window(MainModule& shared, const ZvntApi& api, KelWrapper& bus, MessageBoxService& boxes,
                 WindowHost& host, std::function<void()> onDestroyed);

  // Creates the window hidden and runs its load handler.
  bool Create();
  // The reference points into this window object, so it must not be used after the window object
  // is destroyed.
  Quorvel1& Logic() { return logic_; }
  // Centred on the screen the first time, where the user left it afterwards.
  void Show();

  void ApplyFonts(const FontSpec& normal, const FontSpec& bold) override;
  void SetCaptions(const Quorvel1Captions& captions) override;
  void ClearCAxisList() override { CAxis().Clear(); }
  void AddCAxisEntry(const std::wstring& text) override { CAxis().Add(text); }
  std::vector<std::wstring> CAxisEntries() const override { return CAxis().Items(); }
  void ReplaceCAxisEntry(int index, const std::wstring& text) override {
    // The index is passed on as given; this layer makes no range check.
    CAxis().Replace(index, text);
  }
  void SelectCAxisEntry(int index) override { CAxis().Select(index); }
  std::wstring CAxisText() const override { return CAxis().Text(); }
  void SetCAxisText(const std::wstring& text) override { CAxis().SetText(text); }
  // Takes the complete list in one call, unlike the CAxis box, which the logic clears and then
  // extends entry by entry.
  void SetNAxisEntries(const std::vector<std::wstring>& entries) override { NAxis().Fill(entries); }
  std::wstring NAxisText() const override { return NAxis().Text(); }
  void SetNAxisText(const std::wstring& text) override { NAxis().SetText(text); }
  void SetBaudEntries(const std::vector<std::wstring>& entries) override { Baud().Fill(entries); }
  void SelectBaudEntry(int index) override { Baud().Select(index); }
  int SelectedBaudIndex() const override;
  std::wstring BaudEntryText(int index) const override { return Baud().ItemText(index); }
  void SetBaudText(const std::wstring& text) override;
  std::wstring RtimText() const override { return Rtim().Text(); }
  void SetRtimText(const std::wstring& text) override { Rtim().SetText(text); }

 private:
  void OnUnload() override { logic_.OnUnload(); }
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnCommand(int id, int code);
  int DefaultButton() const;
  void ShowDefaultButton();
  // A wrapper is made for each call from the control's id, so no control handle is kept as a
  // member that could go stale.
  ComboBox CAxis() const { return ComboBox(Control(control_id::kComboCAxis)); }
  ComboBox NAxis() const { return ComboBox(Control(control_id::kComboNAxis)); }
  ComboBox Baud() const { return ComboBox(Control(control_id::kComboBaud)); }
  Edit Rtim() const { return Edit(Control(control_id::kTextRtim)); }

  // Held by value, so it is built with the window and destroyed before the BaseWindow part.
  Quorvel1 logic_;
  // Belongs to the window object, so a newly built one starts as never shown.
  bool shownBefore_ = false;
};

}  // namespace quorvel
