// The program's services where a test or benchmark needs the windows but none of what they
// reach: a host that holds no other window, boxes that are never seen, an event pump with nothing
// to dispatch and a clock that stands still. Portable, for the Wine tests and the native builds.
#pragma once

#include <cstdint>

#include "bus/kel_wrapper.h"
#include "startup/message_boxes.h"
#include "windows/views.h"

namespace quorvel::test {

class NoHost final : public WindowHost {
 public:
  Quorvel1* LoadQuorvel1() override { return nullptr; }
  bool Quorvel1Loaded() const override { return false; }
  void ShowQuorvel1() override {}
  void HideComSet() override {}
  void UnloadComSet() override {}
  void UnloadQuorvel1() override {}
};

class NoBoxes final : public MessageBoxService {
 public:
  void Show(const MessageBoxSpec&) override {}
};

class NoPump final : public EventPump {
 public:
  void DispatchPending() override {}
  void WaitForInput(uint32_t) override {}
  uint64_t NowMs() override { return 0; }
  uint64_t NowUs() override { return 0; }
};

}  // namespace quorvel::test
