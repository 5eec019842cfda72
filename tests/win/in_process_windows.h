// What the two windows need around them when a test builds them in its own process: the idle
// host, boxes and pump of the unit tests' fakes, the ports a test gives, the shared state in a
// language; and the system colours a test may set for a while.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "bus/kel_wrapper.h"
#include "common/expected_texts.h"
#include "platform/serial_ports.h"
#include "startup/main_module.h"
#include "startup/message_boxes.h"
#include "unit/fakes/idle_services.h"
#include "windows/views.h"

namespace quorvel::test {

class SomePorts final : public SerialPortList {
 public:
  std::vector<SerialPort> Present() override { return present; }
  PortCheck TryOpen(int) override { return {}; }
  std::vector<SerialPort> present;
};

// The shared state in a language: its fonts, and its texts as the string table holds them.
inline MainModule SharedIn(int16_t langId) {
  MainModule shared;
  shared.LangId = langId;
  SetUpFonts(shared);
  for (const ExpectedText& row : kExpectedUiTexts) {
    shared.UiText[static_cast<size_t>(row.slot)] = langId == kLangJapanese  ? row.japanese
                                                   : langId == kLangChinese ? row.chinese
                                                                            : row.english;
  }
  return shared;
}

// Sets one system colour for the time of a test: the whole desktop sees it, so it is put back.
class SystemColour {
 public:
  SystemColour(int index, COLORREF colour) : index_(index), previous_(GetSysColor(index)) {
    SetSysColors(1, &index_, &colour);
  }
  ~SystemColour() { SetSysColors(1, &index_, &previous_); }
  SystemColour(const SystemColour&) = delete;
  SystemColour& operator=(const SystemColour&) = delete;

 private:
  int index_;
  COLORREF previous_;
};

inline COLORREF BrushColour(LRESULT brush) {
  LOGBRUSH logBrush{};
  GetObjectW(reinterpret_cast<HBRUSH>(brush), sizeof(logBrush), &logBrush);
  return logBrush.lbColor;
}

}  // namespace quorvel::test
