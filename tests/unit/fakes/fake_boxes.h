// Message boxes that return at once and are remembered.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <vector>

#include "startup/message_boxes.h"
#include "unit/fakes/journal.h"

namespace quorvel {

inline void PrintTo(const MessageBoxSpec& box, std::ostream* out) {
  *out << "{" << ::testing::PrintToString(box.text) << ", " << ::testing::PrintToString(box.caption)
       << ", " << box.style << "}";
}

namespace test {

class FakeBoxes final : public MessageBoxService {
 public:
  explicit FakeBoxes(Journal& journal) : journal_(journal) {}
  void Show(const MessageBoxSpec& box) override {
    shown.push_back(box);
    journal_.push_back("box " + Narrow(box.caption));
    if (whileShown) {
      whileShown();
    }
  }

  std::vector<MessageBoxSpec> shown;
  // Runs while a box is open, as a window's handlers can.
  std::function<void()> whileShown;

 private:
  Journal& journal_;
};

}  // namespace test
}  // namespace quorvel
