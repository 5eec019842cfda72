#include "windows/com_set.h"

#include <utility>

#include "axis/axis_text.h"
#include "bus/axes_table.h"
#include "axis/fault_codes.h"
#include "platform/scoped_flag.h"
#include "windows/quorvel1.h"

namespace quorvel {

namespace {

// The search's texts stand in the string table in the order of its table of reasons.
constexpr int kFirstSearchText = static_cast<int>(ExtraText::SearchNoSuchPort);
static_assert(static_cast<int>(ExtraText::SearchAxisWindowFailed) - kFirstSearchText + 1 ==
              kSearchFailureCount);

}  // namespace

std::wstring SearchFailureText(const MainModule& shared, const SearchReason& reason,
                               std::wstring_view port, uint64_t boundMs, uint64_t openBoundMs) {
  const SearchFailureRow& row = SearchFailureRowOf(reason.failure);
  const std::wstring& text = shared.Extra[static_cast<size_t>(kFirstSearchText + row.textSlot)];
  const auto details =
      SearchFailureDetails(reason, boundMs, openBoundMs, AxisNumberText(reason.axis), kFaultQuery);
  return FormatText(text, {port, details[0], details[1]});
}

ComPort PortForIndex(int index) {
  if (index >= 1 && index <= 8) {
    return {index + 1};
  }
  return {1};
}

std::vector<PortEntry> PortEntries(const std::vector<SerialPort>& present) {
  std::vector<PortEntry> entries;
  for (int number = 1; number <= 9; ++number) {
    entries.push_back({std::to_wstring(number), L""});
  }
  for (const SerialPort& port : present) {
    if (port.number >= 1 && port.number <= 9) {
      entries[static_cast<size_t>(port.number - 1)].device = port.name;
    } else if (port.number > 9 && port.number <= kHighestComPort &&
               std::to_wstring(port.number) != entries.back().text) {
      entries.push_back({std::to_wstring(port.number), port.name});
    }
  }
  return entries;
}

std::vector<PortEntry> WithDeviceNames(std::vector<PortEntry> entries,
                                       const std::vector<SerialPort>& present) {
  for (const SerialPort& port : present) {
    const std::wstring text = std::to_wstring(port.number);
    for (PortEntry& entry : entries) {
      if (entry.text == text) {
        entry.device = port.name;
      }
    }
  }
  return entries;
}

ComPort PortForEntry(int index, const std::vector<PortEntry>& entries) {
  if (index > 8 && static_cast<size_t>(index) < entries.size()) {
    if (const auto port = ComPort::FromName(L"COM" + entries[static_cast<size_t>(index)].text)) {
      return *port;
    }
  }
  return PortForIndex(index);
}

std::wstring PortEntryText(const PortEntry& entry) {
  return entry.device.empty() ? entry.text : entry.text + L"\t" + entry.device;
}

// Run again by the reset after a failed search: an adapter plugged in meanwhile is listed then.
void ComSet::OnLoad() {
  view_.ApplyFonts(shared_.FontNormal, shared_.FontBold);
  portEntries_ = PortEntries(portNamesRead_ ? ports_.Present() : ports_.PresentNumbers());
  view_.SetPortEntries(portEntries_);
  view_.SelectPortEntry(0);
  view_.SetBusyVisible(false);
  const UiTexts& t = shared_.UiText;
  using namespace ui_slot;
  view_.SetCaptions({t[kSetUpCommunication], t[kPort], t[kSet], t[kStop], t[kWaitForAWhile],
                     t[kSearchingForAxisNumber], t[kSelectThePort]});
  view_.SetButtonsVisible(true);
}

void ComSet::OnPortListNeeded() {
  if (portNamesRead_) {
    return;
  }
  portNamesRead_ = true;
  std::vector<PortEntry> named = WithDeviceNames(portEntries_, ports_.Present());
  if (named == portEntries_) {
    return;
  }
  const int selected = view_.SelectedPortIndex();
  portEntries_ = std::move(named);
  view_.SetPortEntries(portEntries_);
  view_.SelectPortEntry(selected);
}

// The busy panel belongs to the whole Set handler: closing one of its boxes activates the window
// again, and hiding the panel then would leave neither the panel nor the buttons.
void ComSet::OnActivate() {
  if (!busy_) {
    view_.SetBusyVisible(false);
  }
}

void ComSet::OnResize() {
  if (!busy_) {
    view_.SetBusyVisible(false);
  }
  if (view_.IsNormalState()) {
    const auto [screenWidth, screenHeight] = view_.ScreenSize();
    const auto [width, height] = view_.WindowSize();
    view_.MoveTo((screenWidth - width) / 2, (screenHeight - height) / 3);
  }
}

void ComSet::OnOK() {
  if (busy_) {
    // Set is shown again before the port is looked at after a failed search: a press then is
    // not lost, the search runs once the look has ended.
    searchAfterLook_ = searchAfterLook_ || looking_;
    return;
  }
  do {
    searchAfterLook_ = false;
    Search();
  } while (searchAfterLook_);
}

void ComSet::Search() {
  const ScopedFlag busy(busy_);
  view_.SetSearchReason(L"");
  view_.SetBusyVisible(true);
  view_.SetButtonsVisible(false);
  port_ = PortForEntry(view_.SelectedPortIndex(), portEntries_);
  shared_.PortName = port_.WideName();

  // An adapter pulled out during the search is gone from the list afterwards.
  portListed_ = PortListed(ports_, port_);
  // The axis window is built while the library sets up the bus, so that success only has to
  // fill it and show it.
  const bool found = bus_.SearchBus(port_, view_.ProgressBar1(), [this] { host_.LoadQuorvel1(); });
  if (bus_.LastOutcome() == SearchOutcome::Aborted) {
    host_.UnloadComSet();
    return;
  }
  if (!found) {
    FailSearch();
    return;
  }

  Quorvel1* loaded = host_.LoadQuorvel1();
  if (loaded == nullptr) {
    FailSearch(SearchReason{SearchFailure::AxisWindowFailed});
    return;
  }
  if (!ListAxes(*loaded)) {
    FailSearch(SearchReason{SearchFailure::NoAxis});
    return;
  }
  Quorvel1& axisWindow = *loaded;
  axisWindow.SelectAxisEntry(0);

  // The selection above has reported its own failures; this repeat only decides.
  const auto axis = ParseAxisNumber(axisWindow.CAxisText());
  if (!axis) {
    FailSearch(SearchReason{SearchFailure::AxisWindowFailed});
    return;
  }
  switch (axisWindow.QueryAndReadBack(*axis)) {
    case QueryResult::Answered:
      break;
    case QueryResult::QueryRefused:
      FailSearch(SearchReason::OnAxis(SearchFailure::QueryRefused, *axis));
      return;
    case QueryResult::ReadBackFailed:
      FailSearch(SearchReason::OnAxis(SearchFailure::ReadBackFailed, *axis));
      return;
  }
  host_.ShowQuorvel1();
  host_.HideComSet();
}

bool ComSet::ListAxes(Quorvel1& axisWindow) {
  axisWindow.ClearAxisList();
  AxesTable_ = ReadAxesTable(api_);
  shared_.AxisCount = 0;
  for (const int32_t axis : AxesNotMarkedAbsent(AxesTable_)) {
    axisWindow.AddAxis(axis);
    ++shared_.AxisCount;
  }
  return shared_.AxisCount > 0;
}

void ComSet::FailSearch(std::optional<SearchReason> known) {
  boxes_.Show(FailureBox(shared_));
  bus_.CloseBus();
  OnLoad();
  SearchReason reason;
  if (known) {
    reason = std::move(*known);
  } else {
    // Only now has the library let the port go. The look answers the window meanwhile; a Stop
    // then waits for it.
    const ScopedFlag looking(looking_);
    reason = DiagnoseSearch(bus_, &ports_, port_, portListed_,
                            bus_.Pump(), lookLimits_);
  }
  if (unloadAfterLook_) {
    unloadAfterLook_ = false;
    searchAfterLook_ = false;
    host_.UnloadComSet();
    return;
  }
  view_.SetSearchReason(SearchFailureText(shared_, reason, port_.WideName(),
                                          bus_.Limits().timeoutMs, lookLimits_.openBoundMs));
}

void ComSet::OnCAN() {
  if (Searching()) {
    bus_.AbortSearch();
    return;
  }
  if (looking_) {
    unloadAfterLook_ = true;
    return;
  }
  host_.UnloadComSet();
}

void ComSet::OnUnload() {
  bus_.CloseBus();
  if (host_.Quorvel1Loaded()) {
    host_.UnloadQuorvel1();
  }
}

}  // namespace quorvel
