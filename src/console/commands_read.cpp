// The commands that change nothing on a unit: ports, scan, show, backup, check and ping.
#include <string>
#include <vector>

#include "axis/baud_table.h"
#include "axis/fault_codes.h"
#include "console/commands.h"
#include "console/json_text.h"

namespace quorvel {
namespace {

// `text` into the file of --file; the answer names it, or the command fails saying `what`
// could not be written.
bool WrittenToFile(CommandContext& ctx, const std::string& what, const std::string& text) {
  if (!ctx.platform.writeFile(ctx.args.file, text)) {
    ctx.Fail(exit_code::kFileNotWritten,
             what + " " + ToUtf8(ctx.args.file) + " could not be written");
    return false;
  }
  // Set only after the write succeeded, so an answer with this field names a file that was
  // written.
  ctx.json["file"] = ToUtf8(ctx.args.file);
  return true;
}

// Where the system gives no clock of its own: the pump's microseconds.
class PumpClock : public TickClock {
 public:
  explicit PumpClock(EventPump& pump) : pump_(pump) {}
  uint64_t Now() override { return pump_.NowUs(); }
  // Must match the unit of Now: microseconds make 1000000 ticks a second.
  uint64_t PerSecond() override { return 1000000; }

 private:
  EventPump& pump_;
};

bool NoAxisAnswers(CommandContext& ctx) {
  return ctx.Fail(exit_code::kNoAnswer,
                  "the bus on " + ctx.args.port.Name() + " is connected but no axis answers");
}

std::string SettingsLine(int32_t baudCode, int32_t responseDelay) {
  return "baud rate " + BaudText(baudCode) + ", response delay " + std::to_string(responseDelay) +
         " ms";
}

// Needs a complete read-back, as Connect returns it, since both values are dereferenced here. A
// baud code outside the table is still shown, with a null rate beside it.
void Show(CommandContext& ctx, const ReadBack& held) {
  if (const BaudRow* row = BaudRowForExactCode(*held.baudCode)) {
    ctx.json["baudRate"] = int64_t{row->rate};
  } else {
    ctx.json["baudRate"] = nullptr;
  }
  ctx.json["baudCode"] = *held.baudCode;
  ctx.json["responseDelay"] = *held.responseDelay;
  ctx.Say("axis " + AxisText(*ctx.args.axis) + " on " + ctx.args.port.Name() + ": " +
          SettingsLine(*held.baudCode, *held.responseDelay));
}

void WriteBackup(CommandContext& ctx, const ReadBack& held) {
  const AxisBackup backup{*ctx.args.axis, *held.baudCode, *held.responseDelay};
  // A code the table does not know is not saved. BackupCommand has called Show by then, so the
  // answer still tells what the axis holds.
  if (BaudRowForExactCode(backup.baudCode) == nullptr) {
    ctx.Fail(exit_code::kRefused, "the axis holds the baud-rate code " +
                                      std::to_string(backup.baudCode) +
                                      ", which is not in the table: no backup written");
    return;
  }
  if (WrittenToFile(ctx, "the backup file",
                    BackupText(backup, ctx.args.port.Name(), ctx.platform.utcNow()))) {
    ctx.Say("saved to " + ToUtf8(ctx.args.file));
  }
}

// Every answering axis, read one at a time in number order; the file is written only when
// all of them were read and hold a code of the table.
void BackupAll(CommandContext& ctx, const AxisSteps& steps, const std::vector<int32_t>& axes) {
  // Without this check an empty bus would end in a machine file with no axes.
  if (axes.empty()) {
    NoAxisAnswers(ctx);
    return;
  }
  std::vector<AxisBackup> machine;
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (int32_t axis : axes) {
    if (!ctx.GoOn("the read of axis " + AxisText(axis))) {
      return;
    }
    // The axis comes from the list Connect checks, so only a refused query or an incomplete read
    // can end the loop here.
    const auto held = Connect(ctx, steps, axes, axis);
    if (!held) {
      return;
    }
    const AxisBackup entry{axis, *held->baudCode, *held->responseDelay};
    const BaudRow* row = BaudRowForExactCode(entry.baudCode);
    if (row == nullptr) {
      ctx.Fail(exit_code::kRefused, "axis " + AxisText(axis) + " holds the baud-rate code " +
                                        std::to_string(entry.baudCode) +
                                        ", which is not in the table: no backup written");
      return;
    }
    machine.push_back(entry);
    list.push_back({{"axis", AxisText(axis)},
                    {"baudCode", entry.baudCode},
                    {"baudRate", int64_t{row->rate}},
                    {"responseDelay", entry.responseDelay}});
    ctx.Say("axis " + AxisText(axis) + ": " + SettingsLine(entry.baudCode, entry.responseDelay));
  }
  // The list enters the answer only once every axis was read. After a failure half way the answer
  // has no settings, though the lines said for the axes already read remain.
  ctx.json["settings"] = std::move(list);
  if (WrittenToFile(ctx, "the machine file",
                    MachineText(machine, ctx.args.port.Name(), ctx.platform.utcNow()))) {
    ctx.Say("saved " + std::to_string(machine.size()) + " axes to " + ToUtf8(ctx.args.file));
  }
}

std::vector<int32_t> FileAxes(const SettingsFile& file) {
  std::vector<int32_t> axes;
  for (const AxisBackup& entry : file.axes) {
    axes.push_back(entry.axis);
  }
  return axes;
}

// Says nothing when SettingKept accepts the held value for the file's one. Otherwise the
// difference goes into both the list and the text; CheckCommand counts the list's entries to
// decide how it ends.
void Compare(CommandContext& ctx, const AxisBackup& entry, const AxisSetting& setting,
             int32_t inFile, int32_t held) {
  if (SettingKept(inFile, held)) {
    return;
  }
  ctx.differences.push_back({{"axis", AxisText(entry.axis)},
                             {"setting", setting.name},
                             {"file", inFile},
                             {"held", held}});
  ctx.Say("axis " + AxisText(entry.axis) + ": " + setting.name + " is " +
          ValueText(setting, held) + ", the file says " + ValueText(setting, inFile));
}

bool LogPing(CommandContext& ctx, const AxisPing& ping) { return ctx.Log(PingFields(ping)); }

}  // namespace

void PortsCommand(CommandContext& ctx) {
  // A platform without a port list is treated like one with no ports. Neither is a failure: the
  // command says so and leaves an empty list in the answer.
  const std::vector<SerialPort> ports =
      ctx.platform.ports != nullptr ? ctx.platform.ports->Present() : std::vector<SerialPort>{};
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const SerialPort& port : ports) {
    const std::string name = "COM" + std::to_string(port.number);
    ctx.Say(port.name.empty() ? name : name + "  " + ToUtf8(port.name));
    list.push_back({{"port", name}, {"name", ToUtf8(port.name)}});
  }
  if (ports.empty()) {
    ctx.Say("no serial port present");
  }
  ctx.json["ports"] = std::move(list);
}

void ScanCommand(CommandContext& ctx, const std::vector<int32_t>& axes) {
  // Set before the check for an empty bus, so that the failure's answer carries an empty list too.
  ctx.json["axes"] = AxisList(axes);
  if (axes.empty()) {
    NoAxisAnswers(ctx);
    return;
  }
  ctx.Say("axes answering on " + ctx.args.port.Name() + ": " + AxesText(axes));
}

std::optional<ReadBack> Connect(CommandContext& ctx, const AxisSteps& steps,
                                const std::vector<int32_t>& axes, int32_t axis) {
  if (!Answers(axes, axis)) {
    ctx.Fail(exit_code::kNoAnswer,
             "axis " + AxisText(axis) + " does not answer on " + ctx.args.port.Name());
    return std::nullopt;
  }
  // The axis answered the search: a refused "Q1" is a refusal with its fault code, as every
  // other step's.
  if (!steps.Query(axis)) {
    ctx.reason = SearchReason::OnAxis(SearchFailure::QueryRefused, axis);
    // The exit code comes from the row of the same failure that ctx.reason holds, so the two
    // agree.
    ctx.Fail(SearchFailureRowOf(SearchFailure::QueryRefused).exitCode,
             "axis " + AxisText(axis) + " did not accept the query", ToUtf8(kFaultQuery));
    return std::nullopt;
  }
  const ReadBack held = steps.Read(axis, false);
  // Callers dereference the baud code and the response delay without asking again, so a partly
  // read axis must stop here.
  if (!held.complete()) {
    ctx.reason = SearchReason::OnAxis(SearchFailure::ReadBackFailed, axis);
    ctx.Fail(SearchFailureRowOf(SearchFailure::ReadBackFailed).exitCode,
             "the settings of axis " + AxisText(axis) + " could not be read");
    return std::nullopt;
  }
  return held;
}

void ShowCommand(CommandContext& ctx, const AxisSteps& steps, const std::vector<int32_t>& axes) {
  if (const auto held = Connect(ctx, steps, axes, *ctx.args.axis)) {
    Show(ctx, *held);
  }
}

void BackupCommand(CommandContext& ctx, const AxisSteps& steps, const std::vector<int32_t>& axes) {
  if (ctx.args.all) {
    BackupAll(ctx, steps, axes);
  } else if (const auto held = Connect(ctx, steps, axes, *ctx.args.axis)) {
    // Shown before the backup is written, so the settings are in the answer even when the file is
    // refused or cannot be written.
    Show(ctx, *held);
    WriteBackup(ctx, *held);
  }
}

// A file that cannot be read, one that cannot be parsed and one without the named axis all end as
// usage errors, each with its own message.
std::optional<SettingsFile> ReadSettings(CommandContext& ctx) {
  const std::string name = ToUtf8(ctx.args.file);
  std::string bytes;
  if (!ctx.platform.readFile(ctx.args.file, bytes)) {
    ctx.Fail(exit_code::kUsage, "the settings file " + name + " cannot be read");
    return std::nullopt;
  }
  std::string why;
  auto file = ParseSettingsFile(bytes, why);
  if (!file) {
    ctx.Fail(exit_code::kUsage, "the settings file " + name + " " + why);
    return std::nullopt;
  }
  // One axis's file gives its settings to whichever axis is named; a machine file gives the
  // named axis its own entry, and must have one.
  if (!ctx.args.all && file->version == kMachineFileVersion &&
      file->Find(*ctx.args.axis) == nullptr) {
    ctx.Fail(exit_code::kUsage, "the machine file " + name + " holds no axis " +
                                    AxisText(*ctx.args.axis) + " (it holds " +
                                    AxesText(FileAxes(*file)) + ")");
    return std::nullopt;
  }
  return file;
}

const AxisBackup& EntryFor(const CommandContext& ctx, const SettingsFile& file) {
  // Find gives an entry here because ReadSettings has turned away a machine file without the named
  // axis; a file that did not pass through it must meet the same condition.
  const AxisBackup* entry = file.version == kMachineFileVersion ? file.Find(*ctx.args.axis)
                                                                 : &file.axes.front();
  return *entry;
}

// Reads each axis and compares it with the file. Sends nothing that could change a unit:
// only the search, "Q1" and reads.
void CheckCommand(CommandContext& ctx, const AxisSteps& steps, const std::vector<int32_t>& axes,
                  const SettingsFile& file) {
  const bool all = ctx.args.all;
  std::vector<AxisBackup> wanted;
  if (all) {
    wanted = file.axes;
  } else {
    wanted.push_back(EntryFor(ctx, file));
    // A one-axis file may come from another axis: with an entry saved from axis 2 and axis 5
    // named, the entry becomes axis 5. The search list, the read and the messages below then all
    // concern the axis on the bus. A machine file's entry already has this number.
    wanted.back().axis = *ctx.args.axis;
  }
  std::vector<int32_t> notAnswering;
  std::vector<int32_t> notInFile;
  for (const AxisBackup& entry : wanted) {
    if (!Answers(axes, entry.axis)) {
      // For a single axis, silence ends the command. With all axes it is only noted, and the
      // remaining entries are still compared.
      if (!all) {
        ctx.Fail(exit_code::kNoAnswer,
                 "axis " + AxisText(entry.axis) + " does not answer on " + ctx.args.port.Name());
        return;
      }
      notAnswering.push_back(entry.axis);
      continue;
    }
    if (!ctx.GoOn("the read of axis " + AxisText(entry.axis))) {
      return;
    }
    const auto held = Connect(ctx, steps, axes, entry.axis);
    if (!held) {
      return;
    }
    // Added only after a successful read, so an axis that failed in Connect is not reported as
    // compared.
    ctx.checked.push_back(entry.axis);
    Compare(ctx, entry, kBaudSetting, entry.baudCode, *held->baudCode);
    Compare(ctx, entry, kDelaySetting, entry.responseDelay, *held->responseDelay);
  }
  if (all) {
    // The loop above went through the file's entries; this one finds the axes on the bus that have
    // none.
    for (int32_t axis : axes) {
      if (file.Find(axis) == nullptr) {
        notInFile.push_back(axis);
      }
    }
    ctx.json["notAnswering"] = AxisList(notAnswering);
    ctx.json["notInFile"] = AxisList(notInFile);
  }
  const std::string name = ToUtf8(ctx.args.file);
  // Counts settings, not axes: one axis that differs in both baud code and delay makes 2.
  const size_t count = ctx.differences.size();
  if (count == 0 && notAnswering.empty() && notInFile.empty()) {
    ctx.Say("axes " + AxesText(ctx.checked) + " hold what " + name + " holds");
    return;
  }
  // The count can be 0 here, when only the sets of axes differ. The message then starts with "0
  // differences from" and the file's name, and the axes follow after a semicolon.
  const std::string why = std::to_string(count) +
                          (count == 1 ? " difference" : " differences") + " from " + name;
  const std::string axesDiffer = AxesDifferText(ctx.args.port.Name(), notAnswering, notInFile);
  ctx.Fail(exit_code::kDiffers, axesDiffer.empty() ? why : why + "; " + axesDiffer);
}

// Each axis in turn, its figures said and logged as soon as it is done; Ctrl+C ends it with
// the figures so far.
void PingCommand(CommandContext& ctx, const AxisSteps& steps, const std::vector<int32_t>& axes) {
  const ConsoleArgs& args = ctx.args;
  // Only a ping of all axes ends here. A named axis goes on with an empty list and is recorded as
  // not found.
  if (args.all && axes.empty()) {
    NoAxisAnswers(ctx);
    return;
  }
  PumpClock pumpClock(ctx.pump);
  // The pump's clock is a local of the whole function because this reference may point to it until
  // the last axis is done.
  TickClock& clock = ctx.platform.clock != nullptr ? *ctx.platform.clock : pumpClock;
  bool logged = true;
  for (int32_t axis : args.all ? axes : std::vector<int32_t>{*args.axis}) {
    // Stored in the context before the first query, so that the figures so far are there if the
    // command is cut short. The reference below holds only for this turn: the next emplace_back
    // may move the entries.
    ctx.pinged.emplace_back(axis, Answers(axes, axis));
    AxisPing& ping = ctx.pinged.back();
    const bool whole =
        !ping.found ||
        PingAxis(steps, clock, args.count, [&ctx] { return ctx.StopRequested(); }, ping);
    ctx.text += PingText(ping, args.port.Name());
    // The call stands on the left so that it runs even after an earlier line failed; `logged`
    // stays false once one was missed.
    logged = LogPing(ctx, ping) && logged;
    // Checked after the figures were said and logged, so an interrupted axis keeps its partial
    // result. The interruption is reported even when a log line was missed.
    if (!whole) {
      ctx.Fail(exit_code::kInterrupted, "interrupted after " + std::to_string(ping.sent) +
                                            " of " + std::to_string(args.count) +
                                            " queries to axis " + AxisText(axis));
      return;
    }
  }
  // A problem with the pings comes before a missed log line, which is reported only when the pings
  // themselves give no failure.
  if (const int code = PingExitCode(ctx.pinged); code != exit_code::kDone) {
    ctx.Fail(code, PingProblem(ctx.pinged, args.port.Name()));
  } else if (!logged) {
    ctx.Fail(exit_code::kFileNotWritten, "every query was answered, but the log " +
                                             ToUtf8(args.logFile) + " could not be written" +
                                             ctx.LockNote());
  }
}

}  // namespace quorvel
