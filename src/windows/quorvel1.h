// The axis window's handlers: current-axis selection, read-back, the three changes, Exit.
#pragma once

#include <cstdint>
#include <string>

#include "bus/kel_wrapper.h"
#include "bus/zvnt_api.h"
#include "startup/message_boxes.h"
#include "windows/axis_text.h"
#include "windows/views.h"

namespace quorvel {

class Quorvel1 {
 public:
  Quorvel1(MainModule& shared, const ZvntApi& api, KelWrapper& bus, MessageBoxService& boxes,
           Quorvel1View& view, WindowHost& host)
      : shared_(shared), api_(api), bus_(bus), boxes_(boxes), view_(view), host_(host) {}

  void OnLoad();
  void OnCurrentAxisSelected();
  bool ReadBackSettings(int32_t axis, bool reload);
  void OnSetAxis();
  void OnSetBaud();
  void OnSetRtim();
  void OnExit();
  void OnUnload();

  // Used by the set-up window while it fills the axis list.
  void ClearAxisList() { view_.ClearCAxisList(); }
  void AddAxis(int32_t axis) { view_.AddCAxisEntry(AxisNumberText(axis)); }
  // Selecting an entry runs the current-axis selection, as a user's pick does.
  void SelectAxisEntry(int index);
  std::wstring CAxisText() const { return view_.CAxisText(); }

  int32_t CurrentAxis() const { return currentAxis_; }

 private:
  bool SendV5(int32_t axis);

  MainModule& shared_;
  const ZvntApi& api_;
  KelWrapper& bus_;
  MessageBoxService& boxes_;
  Quorvel1View& view_;
  WindowHost& host_;
  int32_t currentAxis_ = 0;
};

}  // namespace quorvel
