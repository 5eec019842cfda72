#include "axis/axis_settings.h"

#include "axis/fault_codes.h"

namespace quorvel {

const AxisSetting kBaudSetting{"baudCode", kAddressBaudCode, kFaultBaudWrite, kFaultBaudStore,
                               &ReadBack::baudCode};
const AxisSetting kDelaySetting{"responseDelay", kAddressResponseDelay, kFaultDelayWrite,
                                kFaultDelayStore, &ReadBack::responseDelay};

bool SettingKept(int32_t written, int32_t held) { return held == written; }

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
  change.kept = change.result.step == ChangeStep::Done && held && SettingKept(value, *held);
  return change;
}

SettingChange ChangeAxisNumber(const AxisSteps& steps, int32_t axis, NewAxisNumber wanted,
                               const std::function<void()>& sent) {
  steps.Renumber(axis, wanted.digit, wanted.number);
  if (sent) {
    sent();
  }
  SettingChange change;
  change.result = steps.StoreRenumbered(wanted.number);
  change.fault = FaultOf(change.result.step, kFaultRenumberStore, kFaultRenumberStore);
  change.kept = change.result.step == ChangeStep::Done && steps.Query(wanted.number);
  return change;
}

}  // namespace quorvel
