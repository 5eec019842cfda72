#include "windows/com_set.h"

#include "windows/axis_text.h"
#include "windows/quorvel1.h"

namespace quorvel {

namespace {

class BusyFlag {
 public:
  explicit BusyFlag(bool& flag) : flag_(flag) { flag_ = true; }
  ~BusyFlag() { flag_ = false; }
  BusyFlag(const BusyFlag&) = delete;
  BusyFlag& operator=(const BusyFlag&) = delete;

 private:
  bool& flag_;
};

}  // namespace

std::wstring PortNameForIndex(int index) {
  if (index >= 1 && index <= 8) {
    return L"COM" + std::to_wstring(index + 1);
  }
  return L"COM1";
}

void ComSet::OnLoad() {
  view_.ApplyFonts(shared_.FontNormal, shared_.FontBold);
  std::vector<std::wstring> ports;
  for (int i = 1; i <= 9; ++i) {
    ports.push_back(std::to_wstring(i));
  }
  view_.SetPortEntries(ports);
  view_.SelectPortEntry(0);
  view_.SetBusyVisible(false);
  const UiTexts& t = shared_.UiText;
  using namespace ui_slot;
  view_.SetCaptions({t[kSetUpCommunication], t[kPort], t[kSet], t[kStop], t[kWaitForAWhile],
                     t[kSearchingForAxisNumber], t[kSelectThePort]});
  view_.SetButtonsVisible(true);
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
    return;
  }
  const BusyFlag busy(busy_);
  view_.SetBusyVisible(true);
  view_.SetButtonsVisible(false);
  shared_.PortName = PortNameForIndex(view_.SelectedPortIndex());

  const std::string port(shared_.PortName.begin(), shared_.PortName.end());
  // The axis window is built while the library sets up the bus, so that success only has to
  // fill it and show it.
  const bool found = bus_.SearchBus(port, view_.ProgressBar1(), [this] { host_.LoadQuorvel1(); });
  if (bus_.LastOutcome() == SearchOutcome::Aborted) {
    host_.UnloadComSet();
    return;
  }
  if (!found) {
    FailSearch();
    return;
  }

  Quorvel1* loaded = host_.LoadQuorvel1();
  if (loaded == nullptr || !ListAxes(*loaded)) {
    FailSearch();
    return;
  }
  Quorvel1& axisWindow = *loaded;
  axisWindow.SelectAxisEntry(0);

  // The selection above has reported its own failures; this repeat only decides.
  const auto axis = ParseAxisNumber(axisWindow.CAxisText());
  if (!axis || axisWindow.QueryAndReadBack(*axis) != QueryResult::Answered) {
    FailSearch();
    return;
  }
  host_.ShowQuorvel1();
  host_.HideComSet();
}

bool ComSet::ListAxes(Quorvel1& axisWindow) {
  axisWindow.ClearAxisList();
  // As in the search: what the library does not fill reads as no axis.
  AxesTable_.fill(kNoAxis);
  api_.get_axes(AxesTable_.data());
  shared_.AxisCount = 0;
  // Everything the library did not mark as absent is listed, where the search counted only 0:
  // the list shows the user what the library reported rather than hiding an axis.
  for (int32_t i = 0; i < 16; ++i) {
    if (AxesTable_[static_cast<size_t>(i)] != kNoAxis) {
      axisWindow.AddAxis(i);
      ++shared_.AxisCount;
    }
  }
  return shared_.AxisCount > 0;
}

void ComSet::FailSearch() {
  boxes_.Show(FailureBox(shared_));
  bus_.CloseBus();
  OnLoad();
}

void ComSet::OnCAN() {
  if (Searching()) {
    bus_.AbortSearch();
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
