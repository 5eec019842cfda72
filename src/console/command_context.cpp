/*
 * Keeps the state of one command's run and builds the texts the commands share. A failure sets
 * exit code, fault and message together and yields false, and the stop check before a step ends
 * the command by that same path. Log lines start from the same header as the JSON answer; a log
 * write that missed its lock leaves a mark, which the notes added to later messages read.
 */
#include "console/command_context.h"

#include <algorithm>

#include "axis/axis_text.h"
#include "axis/baud_table.h"
#include "console/json_text.h"
#include "version.h"

namespace quorvel {

CommandContext::CommandContext(const ConsoleArgs& commandArgs, const ZvntApi* busApi,
                               EventPump& eventPump, ConsolePlatform& system)
    : args(commandArgs),
      api(busApi),
      pump(eventPump),
      platform(system),
      json(Header(ConsoleVerbName(commandArgs.verb), system.host, commandArgs.tag)) {}

const char* CommandContext::VerbName() const { return ConsoleVerbName(args.verb); }

bool CommandContext::Fail(int code, const std::string& message, const std::string& faultCode) {
  // Nothing here keeps an earlier failure: a second call replaces all three fields, so a step that
  // failed has to end the command.
  exitCode = code;
  fault = faultCode;
  error = faultCode.empty() ? message : message + " (" + faultCode + ")";
  return false;
}

bool CommandContext::StopRequested() const {
  // The callback may be unset; then no stop is ever requested.
  return platform.stopRequested && platform.stopRequested();
}

bool CommandContext::GoOn(const std::string& before) {
  // Fail runs only when a stop was requested, and its false becomes the result.
  return !StopRequested() || Fail(exit_code::kInterrupted, "interrupted before " + before);
}

bool CommandContext::Log(const nlohmann::ordered_json& fields) {
  if (args.logFile.empty()) {
    return true;
  }
  nlohmann::ordered_json line = Header(VerbName(), platform.host, args.tag);
  line["time"] = platform.utcNow();
  line["port"] = args.port.Name();
  for (auto field = fields.begin(); field != fields.end(); ++field) {
    // Assigned by key: a field named like one of the header's replaces its value in place, others
    // follow in their own order.
    line[field.key()] = field.value();
  }
  const LogWrite written = platform.appendLog(JsonText(line));
  // Once set, the mark stays for the rest of the command, even when a later line is written.
  logNotLocked = logNotLocked || written == LogWrite::NotLocked;
  return written == LogWrite::Written;
}

std::string CommandContext::LogNote() const {
  return logNotLocked ? " (and the log could not be written: its lock could not be taken)"
                      : " (and the log could not be written)";
}

std::string CommandContext::LockNote() const {
  return logNotLocked ? ": its lock could not be taken" : "";
}

nlohmann::ordered_json Header(const std::string& command, const std::string& host,
                              const std::string& tag) {
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  // A missing command is written as null so that the field is there in every header, while an
  // empty tag is left out.
  if (command.empty()) {
    object["command"] = nullptr;
  } else {
    object["command"] = command;
  }
  object["host"] = host;
  object["version"] = QUORVEL_VERSION_TEXT;
  if (!tag.empty()) {
    object["tag"] = tag;
  }
  return object;
}

std::string AxisText(int32_t axis) { return ToUtf8(AxisNumberText(axis)); }

std::string ValueText(const AxisSetting& setting, int32_t value) {
  // The setting is recognised by its address, so callers must pass kBaudSetting itself; a copy of
  // it would be printed in milliseconds.
  return &setting == &kBaudSetting ? BaudText(value) : std::to_string(value) + " ms";
}

nlohmann::ordered_json AxisList(const std::vector<int32_t>& axes) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (int32_t axis : axes) {
    list.push_back(AxisText(axis));
  }
  return list;
}

std::string AxesText(const std::vector<int32_t>& axes) {
  std::string text;
  for (int32_t axis : axes) {
    text += (text.empty() ? "" : " ") + AxisText(axis);
  }
  return text;
}

bool Answers(const std::vector<int32_t>& axes, int32_t axis) {
  return std::find(axes.begin(), axes.end(), axis) != axes.end();
}

std::string AxesDifferText(const std::string& port, const std::vector<int32_t>& notAnswering,
                           const std::vector<int32_t>& notInFile) {
  std::string text;
  if (!notAnswering.empty()) {
    text = "axes of the file that do not answer on " + port + ": " + AxesText(notAnswering);
  }
  if (!notInFile.empty()) {
    text += (text.empty() ? "" : "; ") +
            std::string("axes answering that the file does not hold: ") + AxesText(notInFile);
  }
  return text;
}

}  // namespace quorvel
