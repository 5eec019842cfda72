#include "unit/fakes/fake_bus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace quorvel::test {

namespace {

FakeBus* active = nullptr;

std::string Line(std::initializer_list<std::string> words) {
  std::string line;
  for (const std::string& word : words) {
    line += (line.empty() ? "" : " ") + word;
  }
  return line;
}

std::string Text(const char* text) { return text == nullptr ? "(null)" : text; }

}  // namespace

AxesTable AxesAnswering(std::initializer_list<int> axes) {
  AxesTable table;
  table.fill(kNoAxis);
  table[16] = 0;
  for (int axis : axes) {
    table.at(static_cast<size_t>(axis)) = 0;
  }
  return table;
}

AxesTable WithEntry(AxesTable table, size_t index, int16_t value) {
  table.at(index) = value;
  return table;
}

FakeBus::FakeBus() {
  if (active != nullptr) {
    std::abort();
  }
  active = this;
  api_.reopen_zvnt = &ReopenZvnt;
  api_.init_zvnt_config = &InitZvntConfig;
  api_.get_zvnt_state = &GetZvntState;
  api_.get_axes = &GetAxes;
  api_.close_zvnt_brk = &CloseZvntBrk;
  api_.memcmd_form1 = &MemcmdForm1;
  api_.memcmd_form3 = &MemcmdForm3;
  api_.read_svmem = &ReadSvmem;
  api_.write_svmem = &WriteSvmem;
  api_.load_param = &LoadParam;
  api_.cmd_unform = &CmdUnform;
  api_.exchg_2axes = &Exchg2Axes;
}

FakeBus::~FakeBus() { active = nullptr; }

FakeBus& FakeBus::Active() {
  if (active == nullptr) {
    ADD_FAILURE() << "bus library called with no FakeBus in place";
    std::abort();
  }
  return *active;
}

void FakeBus::Refuse(std::string prefix, int occurrence) {
  refusals_.push_back({std::move(prefix), occurrence, 0});
}

bool FakeBus::Accept(std::string line) {
  bool accepted = true;
  for (Refusal& refusal : refusals_) {
    const bool matches = line == refusal.prefix || line.starts_with(refusal.prefix + " ");
    if (matches && (++refusal.seen == refusal.occurrence || refusal.occurrence == 0)) {
      accepted = false;
    }
  }
  calls.push_back(std::move(line));
  if (onCall) {
    onCall(calls.back());
  }
  return accepted;
}

int32_t FakeBus::ReopenZvnt() { return Active().Accept("reopen_zvnt") ? kZvntOk : 0; }

int32_t FakeBus::InitZvntConfig(const char* port, int32_t a, int32_t b, int32_t c, int32_t d,
                                int32_t* searchTable) {
  FakeBus& bus = Active();
  InitCall call{Text(port), {a, b, c, d}, {}};
  std::copy_n(searchTable, call.table.size(), call.table.begin());
  bus.initCalls.push_back(std::move(call));
  ++bus.initPolls_;
  if (bus.onInit) {
    bus.onInit();
  }
  return bus.initReadyAt != 0 && bus.initPolls_ >= bus.initReadyAt ? kZvntOk : 0;
}

int32_t FakeBus::GetZvntState() {
  FakeBus& bus = Active();
  const auto index = std::min(static_cast<size_t>(bus.stateQueries), bus.states.size() - 1);
  ++bus.stateQueries;
  return bus.states.at(index);
}

int32_t FakeBus::GetAxes(int16_t* axesTable) {
  FakeBus& bus = Active();
  AxesTable given;
  std::copy_n(axesTable, given.size(), given.begin());
  bus.axesTablesGiven.push_back(given);
  const size_t call = bus.axesCalls_++;
  if (!bus.Accept("get_axes") || bus.axesTables.empty()) {
    return 0;
  }
  const AxesTable& answer = bus.axesTables.at(std::min(call, bus.axesTables.size() - 1));
  std::copy(answer.begin(), answer.end(), axesTable);
  return kZvntOk;
}

int32_t FakeBus::CloseZvntBrk() { return Active().Accept("close_zvnt_brk") ? kZvntOk : 0; }

int32_t FakeBus::MemcmdForm1(const char* command, int32_t axis, int32_t, int32_t, uint8_t*,
                             int32_t*) {
  return Active().Accept(Line({"memcmd_form1", Text(command), std::to_string(axis)})) ? kZvntOk : 0;
}

int32_t FakeBus::MemcmdForm3(const char* command, int32_t axis, int32_t, int32_t, int32_t*,
                             int32_t*) {
  return Active().Accept(Line({"memcmd_form3", Text(command), std::to_string(axis)})) ? kZvntOk : 0;
}

int32_t FakeBus::ReadSvmem(int32_t axis, int32_t address, int32_t* value) {
  FakeBus& bus = Active();
  if (!bus.Accept(Line({"read_svmem", std::to_string(axis), std::to_string(address)}))) {
    return 0;
  }
  *value = bus.memory[axis][address];
  return kZvntOk;
}

int32_t FakeBus::WriteSvmem(int32_t axis, int32_t address, int32_t* value) {
  FakeBus& bus = Active();
  if (!bus.Accept(Line({"write_svmem", std::to_string(axis), std::to_string(address),
                        std::to_string(*value)}))) {
    return 0;
  }
  if (!bus.addressesNotKept.contains(address)) {
    bus.memory[axis][address] = *value;
  }
  return kZvntOk;
}

int32_t FakeBus::LoadParam(int32_t axis) {
  return Active().Accept(Line({"load_param", std::to_string(axis)})) ? kZvntOk : 0;
}

int32_t FakeBus::CmdUnform(int32_t axis, int32_t mode, const char* command, int32_t*, int32_t*) {
  return Active().Accept(
             Line({"cmd_unform", std::to_string(axis), std::to_string(mode), Text(command)}))
             ? kZvntOk
             : 0;
}

// The device answers at its new number from now on.
int32_t FakeBus::Exchg2Axes(int32_t oldAxis, int32_t newAxis) {
  FakeBus& bus = Active();
  if (!bus.Accept(Line({"exchg_2axes", std::to_string(oldAxis), std::to_string(newAxis)}))) {
    return 0;
  }
  std::swap(bus.memory[oldAxis], bus.memory[newAxis]);
  return kZvntOk;
}

}  // namespace quorvel::test
