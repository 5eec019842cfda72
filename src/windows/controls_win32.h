// Thin wrappers over the common controls, each a few window messages: the windows never spell a
// CB_ or PBM_ message themselves.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "platform/progress_indicator.h"

namespace quorvel {

// Shows or hides a control without activating anything.
void ShowControl(HWND control, bool visible);

class ComboBox {
 public:
  explicit ComboBox(HWND control) : control_(control) {}
  HWND Handle() const { return control_; }

  void Clear() const;
  void Add(const std::wstring& entry) const;
  // The list becomes `entries`, in that order.
  void Fill(const std::vector<std::wstring>& entries) const;
  // The entry at `index` becomes `entry`, in its place, and stays selected if it was.
  void Replace(int index, const std::wstring& entry) const;
  // -1 selects nothing.
  void Select(int index) const;
  // -1 when nothing is selected.
  int Selection() const;
  int Count() const;
  // Empty for an index outside the list.
  std::wstring ItemText(int index) const;
  std::vector<std::wstring> Items() const;
  // The edit field's text (the selected entry's for a list that cannot be typed into).
  std::wstring Text() const;
  void SetText(const std::wstring& text) const;
  // For an owner-drawn list: the height of its entries (index 0) or of the closed box (-1).
  void SetItemHeight(int index, int height) const;
  // The open list's width in pixels; it is never narrower than the closed box.
  void SetDroppedWidth(int width) const;

 private:
  HWND control_;
};

class Edit {
 public:
  explicit Edit(HWND control) : control_(control) {}
  HWND Handle() const { return control_; }
  std::wstring Text() const;
  void SetText(const std::wstring& text) const;

 private:
  HWND control_;
};

// The common-controls progress bar. Value counts in double steps as the search sets it, but
// the control is told only when the drawn bar would change: each position message repaints.
class ProgressBar final : public ProgressIndicator {
 public:
  void Attach(HWND control);
  HWND Handle() const { return control_; }
  void SetMin(double value) override;
  void SetMax(double value) override;
  void SetValue(double value) override;
  double Min() const override { return min_; }
  double Max() const override { return max_; }
  double Value() const override { return value_; }
  void SetVisible(bool visible) override;
  // A pixel's worth of the range.
  double Step() const override;
  // After a resize the drawn position must be recomputed.
  void Refresh();

 private:
  int DrawnPixels() const;
  void Push();

  HWND control_ = nullptr;
  double min_ = 0;
  double max_ = 100;
  double value_ = 0;
  int drawn_ = -1;
};

// The window class of the set-up window's busy panel, in the colours its parent gives it.
inline constexpr const wchar_t* kBusyPanelClass = L"QuorvelBusyPanel";
bool RegisterBusyPanelClass();

}  // namespace quorvel
