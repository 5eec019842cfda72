// The axis window.
#pragma once

#include <functional>

#include "windows/quorvel1.h"
#include "windows/win32_ui.h"

namespace quorvel {

class Quorvel1Window final : public Win32Window, public Quorvel1View {
 public:
  Quorvel1Window(MainModule& shared, const ZvntApi& api, KelWrapper& bus, MessageBoxService& boxes,
                 WindowHost& host, std::function<void()> onDestroyed)
      : logic_(shared, api, bus, boxes, *this, host), onDestroyed_(std::move(onDestroyed)) {}
  ~Quorvel1Window() override;

  // Creates the window hidden and runs its load handler.
  bool Create();
  Quorvel1& Logic() { return logic_; }
  // Centred on the screen the first time, where the user left it afterwards.
  void Show();

  void ApplyFonts(const FontSpec& normal, const FontSpec& bold) override;
  void SetCaptions(const Quorvel1Captions& captions) override;
  void ClearCAxisList() override;
  void AddCAxisEntry(const std::wstring& text) override;
  void SelectCAxisEntry(int index) override;
  std::wstring CAxisText() const override { return WindowText(comboCAxis_); }
  void SetCAxisText(const std::wstring& text) override;
  void SetNAxisEntries(const std::vector<std::wstring>& entries) override;
  std::wstring NAxisText() const override { return WindowText(comboNAxis_); }
  void SetNAxisText(const std::wstring& text) override;
  void SetBaudEntries(const std::vector<std::wstring>& entries) override;
  void SelectBaudEntry(int index) override;
  int SelectedBaudIndex() const override;
  std::wstring BaudEntryText(int index) const override;
  void SetBaudText(const std::wstring& text) override;
  std::wstring RtimText() const override { return WindowText(textRtim_); }
  void SetRtimText(const std::wstring& text) override;

 private:
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void CreateControls();
  void Layout();
  void CreateFonts();
  void OnCommand(int id, int code);
  void OnEnter();

  Quorvel1 logic_;
  std::function<void()> onDestroyed_;
  FontSpec normalSpec_;
  FontSpec boldSpec_;
  Font normal_;
  Font label1Font_;
  HBRUSH lblMsgBrush_ = nullptr;
  bool shownBefore_ = false;
  HWND lblMsg_ = nullptr;
  HWND frmAxis1_ = nullptr;
  HWND comboCAxis_ = nullptr;
  HWND frmAxis2_ = nullptr;
  HWND comboNAxis_ = nullptr;
  HWND setAxis_ = nullptr;
  HWND frmBaud_ = nullptr;
  HWND comboBaud_ = nullptr;
  HWND setBaud_ = nullptr;
  HWND frmRtim_ = nullptr;
  HWND textRtim_ = nullptr;
  HWND label1_ = nullptr;
  HWND setRtim_ = nullptr;
  HWND cmdExit_ = nullptr;
};

}  // namespace quorvel
