// Both windows' logic wired to the fakes, all writing into the bus's journal.
#pragma once

#include "unit/fakes/english_module.h"
#include "unit/fakes/fake_boxes.h"
#include "unit/fakes/fake_bus.h"
#include "unit/fakes/fake_com_set_view.h"
#include "unit/fakes/fake_host.h"
#include "unit/fakes/fake_pump.h"
#include "unit/fakes/fake_serial_ports.h"
#include "windows/com_set.h"

namespace quorvel::test {

struct WindowRig {
  WindowRig() {
    host.AttachComSet(comSet);
    ports.journal = &bus.calls;
  }

  MainModule shared = EnglishModule();
  FakeBus bus;
  FakePump pump;
  KelWrapper kel{bus.Api(), pump};
  FakeBoxes boxes{bus.calls};
  FakeHost host{shared, bus.Api(), kel, boxes, bus.calls};
  FakeComSetView comSetView;
  FakeSerialPorts ports;
  ComSet comSet{shared, bus.Api(), kel, boxes, ports, comSetView, host};
};

// The boxes of the English texts.
inline const MessageBoxSpec kFailureBox{L"Failed in communication on current setting.",
                                        L"Abnormal comm.", 48};
inline MessageBoxSpec Fault(const wchar_t* code) {
  return {std::wstring(L"(") + code + L")\n", L"Abnormal comm.", 48};
}
inline MessageBoxSpec Notice(const wchar_t* text) { return {text, L"Quorvel", 48}; }

}  // namespace quorvel::test
