// The communication set-up window's handlers: the port choice and the search.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "bus/kel_wrapper.h"
#include "bus/zvnt_api.h"
#include "startup/message_boxes.h"
#include "windows/views.h"

namespace quorvel {

std::wstring PortNameForIndex(int index);

class ComSet {
 public:
  ComSet(MainModule& shared, const ZvntApi& api, KelWrapper& bus, MessageBoxService& boxes,
         ComSetView& view, WindowHost& host)
      : shared_(shared), api_(api), bus_(bus), boxes_(boxes), view_(view), host_(host) {}

  void OnLoad();
  void OnActivate();
  void OnResize();
  void OnOK();
  void OnCAN();
  // The close box; also Alt+F4. During a search the search is aborted first.
  void OnCloseRequest() { OnCAN(); }
  void OnUnload();

  bool Searching() const { return bus_.Searching(); }
  // From the click on cmdOK until its handler returns, boxes included.
  bool Busy() const { return busy_; }

 private:
  bool ListAxes(Quorvel1& axisWindow);
  void FailSearch();

  MainModule& shared_;
  const ZvntApi& api_;
  KelWrapper& bus_;
  MessageBoxService& boxes_;
  ComSetView& view_;
  WindowHost& host_;
  std::array<int16_t, 17> AxesTable_{};
  bool busy_ = false;
};

}  // namespace quorvel
