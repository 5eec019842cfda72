// The communication set-up window's handlers: the port choice and the search.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "bus/kel_wrapper.h"
#include "bus/search_failure.h"
#include "platform/serial_ports.h"
#include "bus/zvnt_api.h"
#include "startup/main_module.h"
#include "startup/message_boxes.h"
#include "windows/views.h"

namespace quorvel {

// The line that says why a search failed, in the window's language. `boundMs` is the search's
// bound, `openBoundMs` the look's at the port.
std::wstring SearchFailureText(const MainModule& shared, const SearchReason& reason,
                               std::wstring_view port, uint64_t boundMs,
                               uint64_t openBoundMs = PortLookLimits{}.openBoundMs);

// The nine entries "1" to "9" name their port by their place.
ComPort PortForIndex(int index);
// Those nine, then every present port above COM9 in numeric order; present ports carry their
// device's name.
std::vector<PortEntry> PortEntries(const std::vector<SerialPort>& present);
// The entries with the present ports' device names added; which entries there are stays as it was,
// so that a list the user already sees keeps its places.
std::vector<PortEntry> WithDeviceNames(std::vector<PortEntry> entries,
                                       const std::vector<SerialPort>& present);
// The port an entry names: by its place among the first nine, by its own number after them.
ComPort PortForEntry(int index, const std::vector<PortEntry>& entries);
// The entry's item in the list: its number, then a tab and the device's name where there is one.
std::wstring PortEntryText(const PortEntry& entry);

class ComSet {
 public:
  ComSet(MainModule& shared, const ZvntApi& api, KelWrapper& bus, MessageBoxService& boxes,
         SerialPortList& ports, ComSetView& view, WindowHost& host)
      : shared_(shared),
        api_(api),
        bus_(bus),
        boxes_(boxes),
        ports_(ports),
        view_(view),
        host_(host) {}

  // The first load lists the ports without their devices' names, which the closed list does not
  // show; OnPortListNeeded adds them. The reset after a failed search lists them at once.
  void OnLoad();
  // Reads the devices' names into the port list, once: right after the window's first paint, and
  // at the latest when the list opens.
  void OnPortListNeeded();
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
  // The failure box, the bus closed, the window reset; then why, under the port list.
  void FailSearch(std::optional<SearchReason> known = std::nullopt);
  // One search from the selected port to the axis window or the failure.
  void Search();

  MainModule& shared_;
  const ZvntApi& api_;
  KelWrapper& bus_;
  MessageBoxService& boxes_;
  SerialPortList& ports_;
  std::vector<PortEntry> portEntries_;
  ComSetView& view_;
  WindowHost& host_;
  std::array<int16_t, 17> AxesTable_{};
  bool busy_ = false;
  bool portNamesRead_ = false;
  ComPort port_;                  // the port of the last search
  bool portListed_ = false;       // the system listed the port when the search began
  bool looking_ = false;          // the port is being looked at after a failed search
  bool unloadAfterLook_ = false;  // Stop or the close box came during the look
  bool searchAfterLook_ = false;  // Set came during the look
  const PortLookLimits lookLimits_;
};

}  // namespace quorvel
