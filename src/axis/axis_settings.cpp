#include "axis/axis_settings.h"

#include "axis/fault_codes.h"

namespace quorvel {
namespace {

// The axis window shows a baud-rate code by its last two hex digits and nothing finer, so a code
// is taken as kept when those match.
bool BaudCodeKept(int32_t written, int32_t held) {
  return (static_cast<uint32_t>(held) & 0xFF) == (static_cast<uint32_t>(written) & 0xFF);
}

bool DelayKept(int32_t written, int32_t held) { return held == written; }

}  // namespace

const AxisSetting kBaudSetting{"baudCode",      kAddressBaudCode, kFaultBaudWrite,
                               kFaultBaudStore, &ReadBack::baudCode, BaudCodeKept};
const AxisSetting kDelaySetting{"responseDelay",  kAddressResponseDelay, kFaultDelayWrite,
                                kFaultDelayStore, &ReadBack::responseDelay, DelayKept};

std::wstring_view FaultOf(ChangeStep step, std::wstring_view writeFault,
                          std::wstring_view storeFault) {
  switch (step) {
    case ChangeStep::WriteRefused:
      return writeFault;
    case ChangeStep::StoreRefused:
      return storeFault;
    case ChangeStep::Done:
    case ChangeStep::ReadBackFailed:
      break;
  }
  return {};
}

SettingChange ChangeSetting(const AxisSteps& steps, int32_t axis, const AxisSetting& setting,
                            int32_t value) {
  SettingChange change;
  change.result = steps.WriteStoreReadBack(axis, setting.address, value);
  change.fault = FaultOf(change.result.step, setting.writeFault, setting.storeFault);
  const auto held = change.Held(setting);
  change.kept = change.result.step == ChangeStep::Done && held && setting.kept(value, *held);
  return change;
}

}  // namespace quorvel
