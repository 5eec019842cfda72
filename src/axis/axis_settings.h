// The two settings a change writes, described once: where each lives in the axis and the fault
// of each step the library may refuse. The axis window and quorvelc both change them through
// ChangeSetting, and judge every read-back by SettingKept; the axis number, through
// ChangeAxisNumber.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "axis/axis_steps.h"

namespace quorvel {

struct AxisSetting {
  const char* name;  // in quorvelc's output and log
  int32_t address;
  std::wstring_view writeFault;
  std::wstring_view storeFault;
  std::optional<int32_t> ReadBack::*held;
};

// Whether an axis kept a value: the whole 32-bit value it holds is the one written. What the
// window's list shows of a baud-rate code (its last two hex digits) is not enough: an axis that
// holds 0x113 after 0x13 was written holds another value.
bool SettingKept(int32_t written, int32_t held);

extern const AxisSetting kBaudSetting;
extern const AxisSetting kDelaySetting;

struct SettingChange {
  ChangeResult result;
  // The refused step's fault code; empty when none was refused (a failed read-back has none).
  std::wstring_view fault;
  // The read-back ran and shows what was written.
  bool kept = false;
  std::optional<int32_t> Held(const AxisSetting& setting) const {
    return result.readBack.*setting.held;
  }
};

// The fault of a change that got as far as `step`.
std::wstring_view FaultOf(ChangeStep step, std::wstring_view writeFault,
                          std::wstring_view storeFault);

// The value written, "V5", the reload and read-back, and the verdict.
SettingChange ChangeSetting(const AxisSteps& steps, int32_t axis, const AxisSetting& setting,
                            int32_t value);

// A new axis number as typed: the renumbering command sends its digit in the case it was typed.
struct NewAxisNumber {
  int32_t number;
  char digit;
};

// The renumbering, a change like the other two: the renumbering command and the library's
// exchange, "V5" twice to the new number, the reload and read-back, and then "Q1" under the new
// number. The number is kept when the axis answers to it, as nothing read back holds it and
// neither result of the renumbering tells anything. From the exchange on, the library addresses
// the axis only under its new number: `sent` runs then, before the "V5", so that a caller's list
// and answer name the axis by it while the rest runs (and when the library fails in the rest).
SettingChange ChangeAxisNumber(const AxisSteps& steps, int32_t axis, NewAxisNumber wanted,
                               const std::function<void()>& sent = {});

}  // namespace quorvel
