#include "axis/axis_steps.h"

#include <array>
#include <string>

#include "axis/axis_commands.h"
#include "bus/axes_table.h"

namespace quorvel {

std::vector<int32_t> AxisSteps::AnsweringAxes() const {
  return AxesNotMarkedAbsent(ReadAxesTable(api_));
}

bool AxisSteps::Query(int32_t axis) const { return SendQuery(axis) == kZvntOk; }

int32_t AxisSteps::SendQuery(int32_t axis) const {
  std::array<uint8_t, 5> buffer{};
  int32_t status = 0;
  return api_.memcmd_form1(kQueryCommand, axis, 0, 0, buffer.data(), &status);
}

ReadBack AxisSteps::Read(int32_t axis, bool reload) const {
  ReadBack result;
  if (reload && api_.load_param(axis) != kZvntOk) {
    return result;
  }
  int32_t value = 0;
  if (api_.read_svmem(axis, kAddressBaudCode, &value) != kZvntOk) {
    return result;
  }
  result.baudCode = value;
  value = 0;
  if (api_.read_svmem(axis, kAddressResponseDelay, &value) == kZvntOk) {
    result.responseDelay = value;
  }
  return result;
}

bool AxisSteps::Store(int32_t axis) const {
  int32_t value = 0;
  int32_t status = 0;
  return api_.memcmd_form3(kStoreCommand, axis, 0, 0, &value, &status) == kZvntOk;
}

ChangeResult AxisSteps::WriteStoreReadBack(int32_t axis, int32_t address, int32_t value) const {
  if (api_.write_svmem(axis, address, &value) != kZvntOk) {
    return {ChangeStep::WriteRefused, {}};
  }
  return StoreAndReadBack(axis);
}

void AxisSteps::Renumber(int32_t axis, char newDigit, int32_t newAxis) const {
  const std::string command = RenumberCommand(newDigit);
  int32_t reply1 = 0;
  int32_t reply2 = 0;
  api_.cmd_unform(axis, 1, command.c_str(), &reply1, &reply2);
  api_.exchg_2axes(axis, newAxis);
}

ChangeResult AxisSteps::StoreRenumbered(int32_t newAxis) const {
  // The first "V5" may reach the axis while it is still taking its new number, so only the
  // second one tells whether the number was stored.
  Store(newAxis);
  return StoreAndReadBack(newAxis);
}

ChangeResult AxisSteps::StoreAndReadBack(int32_t axis) const {
  if (!Store(axis)) {
    return {ChangeStep::StoreRefused, {}};
  }
  ChangeResult result{ChangeStep::Done, Read(axis, true)};
  if (!result.readBack.complete()) {
    result.step = ChangeStep::ReadBackFailed;
  }
  return result;
}

}  // namespace quorvel
