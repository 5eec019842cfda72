// The names screen readers say for the boxes. Windows would name a combo box or a text box after
// the static text just before it, which for the windows' boxes is a message or another box's
// neighbour; each box names itself instead, after the frame it sits in.
#pragma once

#include <windows.h>

#include <string>

namespace quorvel {

// From now on `control`, and the text field of a combo box, say `name` as their own; called
// again, the name changes.
void SetAccessibleName(HWND control, const std::wstring& name);

// From now on `control`, and the text field of a combo box, give `description` as their
// description, which screen readers say after the name and the value; empty: the system's own
// again. Screen readers are told of the change.
void SetAccessibleDescription(HWND control, const std::wstring& description);

// Tells screen readers that the text of `control`, a static text that is a live region, changed:
// those that follow live regions say it, wherever the focus is.
void AnnounceTextChange(HWND control);

// COM in the window thread, which hands the named boxes' objects to screen readers. It is entered
// when a screen reader first asks for a named box, not before: the first window is painted
// without loading COM and the accessibility libraries. Where COM cannot be had, the boxes keep
// the names Windows gives them. One per window thread, for as long as its windows live.
class ComApartment {
 public:
  ComApartment();
  ~ComApartment();
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

  // Enters COM in this thread once, if the thread has an apartment; true when it is entered.
  static bool EnterOnce();

 private:
  ComApartment* outer_ = nullptr;
  bool tried_ = false;
  bool initialised_ = false;
};

}  // namespace quorvel
