// The axis window's handlers: current-axis selection, read-back, the three changes, Exit.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "axis/axis_steps.h"
#include "bus/kel_wrapper.h"
#include "bus/zvnt_api.h"
#include "startup/main_module.h"
#include "startup/message_boxes.h"
#include "axis/axis_settings.h"
#include "axis/axis_text.h"
#include "axis/baud_table.h"
#include "axis/fault_codes.h"
#include "windows/views.h"

namespace quorvel {

// What became of "Q1" to an axis and the read-back that follows it.
enum class QueryResult { Answered, QueryRefused, ReadBackFailed };

class Quorvel1 {
 public:
  Quorvel1(MainModule& shared, const ZvntApi& api, KelWrapper& bus, MessageBoxService& boxes,
           Quorvel1View& view, WindowHost& host)
      : shared_(shared), steps_(api), bus_(bus), boxes_(boxes), view_(view), host_(host) {}

  void OnLoad();
  void OnCurrentAxisSelected();
  // The axis's settings into the window, as far as the read-back got; true when it got both.
  bool ReadBackSettings(int32_t axis, bool reload);
  // "Q1" to the axis, then its settings into the window, without a word to the user.
  QueryResult QueryAndReadBack(int32_t axis);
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
  void ReplaceAxisEntry(int32_t oldAxis, int32_t newAxis);
  bool ShowReadBack(const ReadBack& readBack);
  // Shows what a change's read-back found; each refused step has its own box. True when the
  // change got as far as a complete read-back, so that what the axis holds can be judged.
  bool ShowChange(const SettingChange& change);

  MainModule& shared_;
  AxisSteps steps_;
  KelWrapper& bus_;
  MessageBoxService& boxes_;
  Quorvel1View& view_;
  WindowHost& host_;
  int32_t currentAxis_ = 0;
};

}  // namespace quorvel
