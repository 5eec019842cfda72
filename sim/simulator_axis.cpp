#include <string_view>

#include "export_names.h"
#include "simulator.h"

namespace zvntsim {
namespace {

constexpr std::string_view kQueryCommand = "Q1";
constexpr std::string_view kStoreCommand = "V5";

std::optional<std::string_view> commandWord(const char* text) {
  if (text == nullptr) return std::nullopt;
  return std::string_view(text);
}

// What an axis answers to "Q1": its number, a device type and a firmware version.
void fillQueryAnswer(const Device& device, uint8_t* buffer5) {
  buffer5[0] = static_cast<uint8_t>(device.number);
  buffer5[1] = 'Z';
  buffer5[2] = 'V';
  buffer5[3] = 1;
  buffer5[4] = 0;
}

}  // namespace

std::optional<int> renumberTarget(const char* command) {
  const char* text = boundedText(command);
  if (text == nullptr) return std::nullopt;
  const std::string_view word(text);
  if (word.size() != 11 || !word.starts_with("xs") || word.substr(3) != "00000000") {
    return std::nullopt;
  }
  return parseHexDigit(word.substr(2, 1));
}

int32_t Simulator::memcmdForm1(const char* command, int32_t axis, int32_t arg3, int32_t arg4,
                               uint8_t* buffer5, int32_t* status) {
  const LogArgs args = LogArgs().text(command).number(axis).number(arg3).number(arg4);
  const char* text = boundedText(command);
  if (faults_.refuses(kMemcmdForm1, axis, commandWord(text))) {
    return finish(kMemcmdForm1, args, 0, "injected");
  }
  if (text == nullptr || buffer5 == nullptr || status == nullptr) {
    return finish(kMemcmdForm1, args, 0, "bad-argument");
  }
  Device* device = bus_.addressed(axis);
  if (device == nullptr) return finish(kMemcmdForm1, args, 0, "no-answer");
  if (text != kQueryCommand) return finish(kMemcmdForm1, args, 0, "unknown-command");
  fillQueryAnswer(*device, buffer5);
  *status = 0;
  return finish(kMemcmdForm1, args, 1);
}

int32_t Simulator::memcmdForm3(const char* command, int32_t axis, int32_t arg3, int32_t arg4,
                               int32_t* value, int32_t* status) {
  const LogArgs args = LogArgs().text(command).number(axis).number(arg3).number(arg4);
  const char* text = boundedText(command);
  if (faults_.refuses(kMemcmdForm3, axis, commandWord(text))) {
    return finish(kMemcmdForm3, args, 0, "injected");
  }
  if (text == nullptr || value == nullptr || status == nullptr) {
    return finish(kMemcmdForm3, args, 0, "bad-argument");
  }
  Device* device = bus_.addressed(axis);
  if (device == nullptr) return finish(kMemcmdForm3, args, 0, "no-answer");
  if (text != kStoreCommand) return finish(kMemcmdForm3, args, 0, "unknown-command");
  if (storeAxis(*device) != 1) return finish(kMemcmdForm3, args, 0, "state-file-error");
  *value = 0;
  *status = 0;
  return finish(kMemcmdForm3, args, 1);
}

int32_t Simulator::storeAxis(Device& device) {
  const Device before = device;
  device.store();
  if (replaceFileAtomically(files_, folder_ / kStateFileName, formatState(bus_.storedAxes()))) {
    return 1;
  }
  // What the disk did not get, the axis did not keep either: memory and file stay alike.
  device = before;
  return 0;
}

int32_t Simulator::readSvmem(int32_t axis, int32_t address, int32_t* value) {
  const LogArgs args = LogArgs().number(axis).number(address);
  if (faults_.refuses(kReadSvmem, axis)) return finish(kReadSvmem, args, 0, "injected");
  if (value == nullptr) return finish(kReadSvmem, args, 0, "bad-argument");
  const Device* device = bus_.addressed(axis);
  if (device == nullptr) return finish(kReadSvmem, args, 0, "no-answer");
  *value = device->read(address);
  return finish(kReadSvmem, args, 1, "value=" + std::to_string(*value));
}

int32_t Simulator::writeSvmem(int32_t axis, int32_t address, int32_t* value) {
  const LogArgs args = LogArgs().number(axis).number(address).pointee(value);
  if (faults_.refuses(kWriteSvmem, axis)) return finish(kWriteSvmem, args, 0, "injected");
  if (value == nullptr) return finish(kWriteSvmem, args, 0, "bad-argument");
  Device* device = bus_.addressed(axis);
  if (device == nullptr) return finish(kWriteSvmem, args, 0, "no-answer");
  if (!device->write(address, *value)) return finish(kWriteSvmem, args, 0, "bad-value");
  return finish(kWriteSvmem, args, 1);
}

int32_t Simulator::loadParam(int32_t axis) {
  const LogArgs args = LogArgs().number(axis);
  if (faults_.refuses(kLoadParam, axis)) return finish(kLoadParam, args, 0, "injected");
  Device* device = bus_.addressed(axis);
  if (device == nullptr) return finish(kLoadParam, args, 0, "no-answer");
  device->loadParameters();
  return finish(kLoadParam, args, 1);
}

int32_t Simulator::cmdUnform(int32_t axis, int32_t arg2, const char* command, int32_t* out1,
                             int32_t* out2) {
  const LogArgs args = LogArgs().number(axis).number(arg2).text(command);
  const char* text = boundedText(command);
  if (faults_.refuses(kCmdUnform, axis, commandWord(text))) {
    return finish(kCmdUnform, args, 0, "injected");
  }
  if (text == nullptr || out1 == nullptr || out2 == nullptr) {
    return finish(kCmdUnform, args, 0, "bad-argument");
  }
  if (bus_.addressed(axis) == nullptr) return finish(kCmdUnform, args, 0, "no-answer");
  const auto target = renumberTarget(text);
  if (!target) return finish(kCmdUnform, args, 0, "unknown-command");
  if (!bus_.renumber(axis, *target)) return finish(kCmdUnform, args, 0, "number-taken");
  *out1 = 0;
  *out2 = 0;
  return finish(kCmdUnform, args, 1);
}

int32_t Simulator::exchg2Axes(int32_t oldAxis, int32_t newAxis) {
  const LogArgs args = LogArgs().number(oldAxis).number(newAxis);
  if (faults_.refuses(kExchg2Axes, oldAxis)) return finish(kExchg2Axes, args, 0, "injected");
  return finish(kExchg2Axes, args, bus_.exchange(oldAxis, newAxis) ? 1 : 0);
}

}  // namespace zvntsim
