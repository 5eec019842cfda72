// What every command of quorvelc works with (its arguments, the bus library, the system) and
// what it builds on its way (its JSON answer, its lines of text, how it ends), with the texts
// the commands share.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "axis/axis_settings.h"
#include "axis/baud_table.h"
#include "bus/kel_wrapper.h"
#include "bus/search_failure.h"
#include "bus/zvnt_api.h"
#include "console/change_record.h"
#include "console/commissioning.h"
#include "console/console_args.h"
#include "console/exit_codes.h"
#include "console/ping.h"

namespace quorvel {

struct CommandContext {
  CommandContext(const ConsoleArgs& commandArgs, const ZvntApi* busApi, EventPump& eventPump,
                 ConsolePlatform& system);

  const ConsoleArgs& args;
  const ZvntApi* api;  // null when the library is not loaded
  EventPump& pump;     // the search's waits, ended early when the operator asks to stop
  ConsolePlatform& platform;

  // The JSON answer, fields in the order they are added, and the lines printed without --json.
  nlohmann::ordered_json json;
  std::string text;
  // How the command ends: the first failure's exit code, fault code and message.
  int exitCode = exit_code::kDone;
  std::string fault;
  std::string error;
  // Why the search left no axis to work with, or the first step with an axis it found failed.
  std::optional<SearchReason> reason;
  // set, restore: each change as it ended; check: each difference and the axes compared;
  // ping: each axis's queries so far.
  nlohmann::ordered_json changes = nlohmann::ordered_json::array();
  nlohmann::ordered_json differences = nlohmann::ordered_json::array();
  std::vector<int32_t> checked;
  std::vector<AxisPing> pinged;
  // The change about to be sent: a crash in the middle of it still reports it.
  std::optional<ChangeRecord> pending;
  bool logNotLocked = false;

  const char* VerbName() const;
  void Say(const std::string& line) { text += line + "\n"; }
  // Always false, for `return ctx.Fail(...)` where a step says whether it went well.
  bool Fail(int code, const std::string& message, const std::string& faultCode = "");
  bool StopRequested() const;
  // Checked before each step that sends something: what was done stays done and is reported.
  bool GoOn(const std::string& before);
  // One log line: the header, the time and the port, then `fields`. True when the line was
  // written whole, or when no log was asked for.
  bool Log(const nlohmann::ordered_json& fields);
  // " (and the log could not be written…)", said after a failure that the log missed too.
  std::string LogNote() const;
  // ": its lock could not be taken" when that is why the log was not written.
  std::string LockNote() const;
};

// The fields every object starts with, a log line's included.
nlohmann::ordered_json Header(const std::string& command, const std::string& host,
                              const std::string& tag);

std::string AxisText(int32_t axis);
// A setting's value as a person reads it.
std::string ValueText(const AxisSetting& setting, int32_t value);
// ["1","A"] and "1 A".
nlohmann::ordered_json AxisList(const std::vector<int32_t>& axes);
std::string AxesText(const std::vector<int32_t>& axes);
bool Answers(const std::vector<int32_t>& axes, int32_t axis);
// Which axes of a file do not answer and which answering axes the file does not hold.
std::string AxesDifferText(const std::string& port, const std::vector<int32_t>& notAnswering,
                           const std::vector<int32_t>& notInFile);

}  // namespace quorvel
