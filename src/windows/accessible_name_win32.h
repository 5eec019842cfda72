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

// COM in the window thread, which hands the named boxes' objects to screen readers. Where COM
// cannot be had, the boxes keep the names Windows gives them.
class ComApartment {
 public:
  ComApartment();
  ~ComApartment();
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

 private:
  bool initialised_ = false;
};

}  // namespace quorvel
