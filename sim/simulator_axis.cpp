#include <set>
#include <string>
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

// "not-stored=9,12": the addresses a "V5" left as they were.
std::string notStoredNote(const std::set<int32_t>& kept) {
  if (kept.empty()) return {};
  std::string note = "not-stored=";
  for (const int32_t address : kept) {
    if (note.back() != '=') note += ',';
    note += std::to_string(address);
  }
  return note;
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
  const CallEffects fx = faults_.onCall(kMemcmdForm1, axis, commandWord(text));
  if (const auto end = intercept(kMemcmdForm1, args, fx)) return *end;
  if (text == nullptr || buffer5 == nullptr || status == nullptr) {
    return complete(kMemcmdForm1, args, fx, 0, "bad-argument");
  }
  Device* device = bus_.addressed(axis);
  if (device == nullptr) return complete(kMemcmdForm1, args, fx, 0, "no-answer");
  if (text != kQueryCommand) return complete(kMemcmdForm1, args, fx, 0, "unknown-command");
  // A lost query is refused as one to an axis that is not there; the log tells them apart.
  const QueryFate fate = queryLuck_.draw();
  if (loaded_.config.queries.time) queryTime_ = std::chrono::milliseconds(fate.timeMs);
  if (fate.lost) return complete(kMemcmdForm1, args, fx, 0, "no-answer lost");
  if (!fx.untouched) {
    fillQueryAnswer(*device, buffer5);
    *status = 0;
  }
  return complete(kMemcmdForm1, args, fx, 1);
}

int32_t Simulator::memcmdForm3(const char* command, int32_t axis, int32_t arg3, int32_t arg4,
                               int32_t* value, int32_t* status) {
  const LogArgs args = LogArgs().text(command).number(axis).number(arg3).number(arg4);
  const char* text = boundedText(command);
  const CallEffects fx = faults_.onCall(kMemcmdForm3, axis, commandWord(text));
  if (const auto end = intercept(kMemcmdForm3, args, fx)) return *end;
  if (text == nullptr || value == nullptr || status == nullptr) {
    return complete(kMemcmdForm3, args, fx, 0, "bad-argument");
  }
  Device* device = bus_.addressed(axis);
  if (device == nullptr) return complete(kMemcmdForm3, args, fx, 0, "no-answer");
  if (text != kStoreCommand) return complete(kMemcmdForm3, args, fx, 0, "unknown-command");
  const std::set<int32_t> kept = notStoredOn(device->number);
  if (storeAxis(*device, kept) != 1) {
    return complete(kMemcmdForm3, args, fx, 0, "state-file-error");
  }
  if (!fx.untouched) {
    *value = 0;
    *status = 0;
  }
  return complete(kMemcmdForm3, args, fx, 1, notStoredNote(kept));
}

std::set<int32_t> Simulator::notStoredOn(int number) const {
  std::set<int32_t> addresses;
  for (const NotStored& rule : loaded_.config.notStored) {
    if (!rule.axis || *rule.axis == number) addresses.insert(rule.address);
  }
  return addresses;
}

int32_t Simulator::storeAxis(Device& device, const std::set<int32_t>& kept) {
  const Device before = device;
  device.store(kept);
  if (replaceFileAtomically(files_, folder_ / kStateFileName, formatState(bus_.storedAxes()))) {
    return 1;
  }
  // What the disk did not get, the axis did not keep either: memory and file stay alike.
  device = before;
  return 0;
}

int32_t Simulator::readSvmem(int32_t axis, int32_t address, int32_t* value) {
  const LogArgs args = LogArgs().number(axis).number(address);
  const CallEffects fx = faults_.onCall(kReadSvmem, axis);
  if (const auto end = intercept(kReadSvmem, args, fx)) return *end;
  if (value == nullptr) return complete(kReadSvmem, args, fx, 0, "bad-argument");
  const Device* device = bus_.addressed(axis);
  if (device == nullptr) return complete(kReadSvmem, args, fx, 0, "no-answer");
  const int32_t stored = device->read(address);
  if (fx.untouched) return complete(kReadSvmem, args, fx, 1, "untouched");
  *value = stored;
  return complete(kReadSvmem, args, fx, 1, "value=" + std::to_string(stored));
}

int32_t Simulator::writeSvmem(int32_t axis, int32_t address, int32_t* value) {
  const LogArgs args = LogArgs().number(axis).number(address).pointee(value);
  const CallEffects fx = faults_.onCall(kWriteSvmem, axis);
  if (const auto end = intercept(kWriteSvmem, args, fx)) return *end;
  if (value == nullptr) return complete(kWriteSvmem, args, fx, 0, "bad-argument");
  Device* device = bus_.addressed(axis);
  if (device == nullptr) return complete(kWriteSvmem, args, fx, 0, "no-answer");
  if (!device->write(address, *value)) return complete(kWriteSvmem, args, fx, 0, "bad-value");
  return complete(kWriteSvmem, args, fx, 1);
}

int32_t Simulator::loadParam(int32_t axis) {
  const LogArgs args = LogArgs().number(axis);
  const CallEffects fx = faults_.onCall(kLoadParam, axis);
  if (const auto end = intercept(kLoadParam, args, fx)) return *end;
  Device* device = bus_.addressed(axis);
  if (device == nullptr) return complete(kLoadParam, args, fx, 0, "no-answer");
  device->loadParameters();
  return complete(kLoadParam, args, fx, 1);
}

int32_t Simulator::cmdUnform(int32_t axis, int32_t arg2, const char* command, int32_t* out1,
                             int32_t* out2) {
  const LogArgs args = LogArgs().number(axis).number(arg2).text(command);
  const char* text = boundedText(command);
  const CallEffects fx = faults_.onCall(kCmdUnform, axis, commandWord(text));
  if (const auto end = intercept(kCmdUnform, args, fx)) return *end;
  if (text == nullptr || out1 == nullptr || out2 == nullptr) {
    return complete(kCmdUnform, args, fx, 0, "bad-argument");
  }
  if (bus_.addressed(axis) == nullptr) return complete(kCmdUnform, args, fx, 0, "no-answer");
  const auto target = renumberTarget(text);
  if (!target) return complete(kCmdUnform, args, fx, 0, "unknown-command");
  if (!bus_.renumber(axis, *target)) return complete(kCmdUnform, args, fx, 0, "number-taken");
  if (!fx.untouched) {
    *out1 = 0;
    *out2 = 0;
  }
  return complete(kCmdUnform, args, fx, 1);
}

int32_t Simulator::exchg2Axes(int32_t oldAxis, int32_t newAxis) {
  const LogArgs args = LogArgs().number(oldAxis).number(newAxis);
  const CallEffects fx = faults_.onCall(kExchg2Axes, oldAxis);
  if (const auto end = intercept(kExchg2Axes, args, fx)) return *end;
  return complete(kExchg2Axes, args, fx, bus_.exchange(oldAxis, newAxis) ? 1 : 0);
}

}  // namespace zvntsim
