// What the handlers need from the two windows and from the program that holds them.
// The Win32 windows implement these; tests use fakes.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/font_choice.h"
#include "platform/progress_indicator.h"

namespace quorvel {

// One entry of cmbPort: the port's number as the closed box shows it and, for a port the PC has,
// its device's name, drawn beside the number in the open list. The list holds both (see
// PortEntryText), so that what reads the list's items gets what a user sees in it.
struct PortEntry {
  std::wstring text;
  std::wstring device;
  bool operator==(const PortEntry&) const = default;
};

struct ComSetCaptions {
  std::wstring window, fraSelect, cmdOK, cmdCAN, lblMsg0, lblMsg1, label3;
};

class ComSetView {
 public:
  virtual ~ComSetView() = default;
  virtual void ApplyFonts(const FontSpec& normal, const FontSpec& bold) = 0;
  virtual void SetCaptions(const ComSetCaptions& captions) = 0;
  virtual void SetPortEntries(const std::vector<PortEntry>& entries) = 0;
  virtual void SelectPortEntry(int index) = 0;
  virtual int SelectedPortIndex() const = 0;
  // Frame1 with both LblMsg labels.
  virtual void SetBusyVisible(bool visible) = 0;
  virtual void SetButtonsVisible(bool visible) = 0;
  virtual ProgressIndicator& ProgressBar1() = 0;
  virtual bool IsNormalState() const = 0;
  virtual std::pair<int, int> ScreenSize() const = 0;
  virtual std::pair<int, int> WindowSize() const = 0;
  virtual void MoveTo(int left, int top) = 0;
  // The line under the port list that says why the last search failed; empty: none.
  virtual void SetSearchReason(const std::wstring& text) = 0;
};

struct Quorvel1Captions {
  std::wstring window, frmAxis1, frmAxis2, frmBaud, frmRtim, change, cmdExit, lblMsg;
  // Said by a screen reader, never shown: which setting each Change button changes, and the
  // response-delay box with its unit.
  std::wstring setAxisName, setBaudName, setRtimName, rtimName;
};

class Quorvel1View {
 public:
  virtual ~Quorvel1View() = default;
  virtual void ApplyFonts(const FontSpec& normal, const FontSpec& bold) = 0;
  virtual void SetCaptions(const Quorvel1Captions& captions) = 0;

  virtual void ClearCAxisList() = 0;
  virtual void AddCAxisEntry(const std::wstring& text) = 0;
  virtual std::vector<std::wstring> CAxisEntries() const = 0;
  // The entry becomes `text` in its place; the text shown is not changed.
  virtual void ReplaceCAxisEntry(int index, const std::wstring& text) = 0;
  // Shows the entry's text; does not run the current-axis selection.
  virtual void SelectCAxisEntry(int index) = 0;
  virtual std::wstring CAxisText() const = 0;
  virtual void SetCAxisText(const std::wstring& text) = 0;

  virtual void SetNAxisEntries(const std::vector<std::wstring>& entries) = 0;
  virtual std::wstring NAxisText() const = 0;
  virtual void SetNAxisText(const std::wstring& text) = 0;

  virtual void SetBaudEntries(const std::vector<std::wstring>& entries) = 0;
  virtual void SelectBaudEntry(int index) = 0;
  // -1 when the box shows no list entry (nothing chosen, or text typed over it).
  virtual int SelectedBaudIndex() const = 0;
  virtual std::wstring BaudEntryText(int index) const = 0;
  virtual void SetBaudText(const std::wstring& text) = 0;

  virtual std::wstring RtimText() const = 0;
  virtual void SetRtimText(const std::wstring& text) = 0;
};

class Quorvel1;

// The program's two windows as the handlers load, show, hide and unload them.
class WindowHost {
 public:
  virtual ~WindowHost() = default;
  // Creates the axis window on first use (hidden) and runs its load handler; null when the
  // window cannot be created.
  virtual Quorvel1* LoadQuorvel1() = 0;
  virtual bool Quorvel1Loaded() const = 0;
  virtual void ShowQuorvel1() = 0;
  virtual void HideComSet() = 0;
  // Unloading runs the window's unload handler; unloading a window that is gone or already
  // going does nothing.
  virtual void UnloadComSet() = 0;
  virtual void UnloadQuorvel1() = 0;
};

}  // namespace quorvel
