#include "console/commissioning.h"

#include <vector>

#include "axis/axis_steps.h"
#include "bus/search_failure.h"
#include "console/commands.h"
#include "console/json_text.h"
#include "startup/ui_text.h"
#include "version.h"

namespace quorvel {
namespace {

// The console has no progress bar to move.
class NoProgress : public ProgressIndicator {
 public:
  void SetMin(double value) override { min_ = value; }
  void SetMax(double value) override { max_ = value; }
  void SetValue(double value) override { value_ = value; }
  double Min() const override { return min_; }
  double Max() const override { return max_; }
  double Value() const override { return value_; }
  void SetVisible(bool) override {}

 private:
  double min_ = 0;
  double max_ = 0;
  double value_ = 0;
};

// The search's waits, ended early when the operator asks the command to stop.
class StoppablePump : public EventPump {
 public:
  StoppablePump(EventPump& inner, const std::function<bool()>& stopRequested)
      : inner_(inner), stopRequested_(stopRequested) {}
  void Watch(KelWrapper* bus) { bus_ = bus; }
  void DispatchPending() override {
    inner_.DispatchPending();
    if (bus_ != nullptr && stopRequested_ && stopRequested_()) {
      bus_->AbortSearch();
    }
  }
  void WaitForInput(uint32_t timeoutMs) override { inner_.WaitForInput(timeoutMs); }
  uint64_t NowMs() override { return inner_.NowMs(); }
  uint64_t NowUs() override { return inner_.NowUs(); }
  void SetModalTick(std::function<void()> tick, uint32_t intervalMs) override {
    inner_.SetModalTick(std::move(tick), intervalMs);
  }

 private:
  EventPump& inner_;
  const std::function<bool()>& stopRequested_;
  KelWrapper* bus_ = nullptr;
};

// The search's failures end quorvelc with the exit codes its table gives them.
constexpr bool SearchExitCodesAsDocumented() {
  for (const SearchFailureRow& row : kSearchFailures) {
    const bool axisRefused = row.failure == SearchFailure::QueryRefused ||
                             row.failure == SearchFailure::ReadBackFailed;
    if (row.exitCode != (axisRefused ? exit_code::kRefused : exit_code::kNoConnection)) {
      return false;
    }
  }
  return true;
}
static_assert(SearchExitCodesAsDocumented());

// The message of a search that left no axis to work with, from the same row as its word.
std::string SearchFailedText(const SearchReason& reason, const std::string& port,
                             uint32_t timeoutSeconds) {
  const std::wstring widePort(port.begin(), port.end());
  const auto details = SearchFailureDetails(reason, uint64_t{timeoutSeconds} * 1000,
                                            PortLookLimits{}.openBoundMs, {}, {});
  return ToUtf8(FormatText(SearchFailureRowOf(reason.failure).consoleText,
                           {widePort, details[0], details[1]}));
}

// The command itself, on the axes the search left.
void RunCommand(CommandContext& ctx, const AxisSteps& steps, const std::vector<int32_t>& axes,
                const std::optional<SettingsFile>& file) {
  switch (ctx.args.verb) {
    case ConsoleVerb::Scan:
      ScanCommand(ctx, axes);
      break;
    case ConsoleVerb::Show:
      ShowCommand(ctx, steps, axes);
      break;
    case ConsoleVerb::Backup:
      BackupCommand(ctx, steps, axes);
      break;
    case ConsoleVerb::Set:
      SetCommand(ctx, steps, axes);
      break;
    case ConsoleVerb::Restore:
      RestoreCommand(ctx, steps, axes, *file);
      break;
    case ConsoleVerb::Check:
      CheckCommand(ctx, steps, axes, *file);
      break;
    case ConsoleVerb::Ping:
      PingCommand(ctx, steps, axes);
      break;
    case ConsoleVerb::Help:
    case ConsoleVerb::Ports:
    case ConsoleVerb::Version:
      break;
  }
}

// How the command ended, then the lists its command always carries, in the JSON answer.
void EndAnswer(CommandContext& ctx, bool traceLost) {
  const ConsoleVerb verb = ctx.args.verb;
  nlohmann::ordered_json& json = ctx.json;
  json["exitCode"] = ctx.exitCode;
  json["ok"] = ctx.exitCode == exit_code::kDone;
  json["fault"] = ctx.fault.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(ctx.fault);
  json["error"] = ctx.error.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(ctx.error);
  if (traceLost) {
    json["trace"] = "not written";
  }
  if (verb == ConsoleVerb::Set || verb == ConsoleVerb::Restore) {
    json["changes"] = ctx.changes;
  }
  if (ctx.reason && ctx.exitCode != exit_code::kDone) {
    json["reason"] = SearchFailureWord(ctx.reason->failure);
    if (ctx.reason->failure == SearchFailure::PortError) {
      json["portError"] = int64_t{ctx.reason->error};
    }
  }
  if (verb == ConsoleVerb::Check) {
    json["differences"] = ctx.differences;
    json["checked"] = AxisList(ctx.checked);
  }
  if (verb == ConsoleVerb::Ping) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const AxisPing& ping : ctx.pinged) {
      list.push_back(PingFields(ping));
    }
    json["pings"] = std::move(list);
  }
}

}  // namespace

// One command's run: what it prints, its JSON object and its exit code.
class ConsoleCommand::Run {
 public:
  Run(const ConsoleArgs& args, const ZvntApi* api, EventPump& pump, ConsolePlatform& platform)
      : pump_(pump, platform.stopRequested), ctx_(args, api, pump_, platform) {}

  ConsoleResult EndNow(int exitCode, const std::string& message, const std::string& outcome) {
    if (finishing_) {
      return ConsoleFailure(ctx_.args.json, exitCode, message, ctx_.VerbName(),
                            ctx_.platform.host, ctx_.args.tag);
    }
    if (ctx_.pending) {
      ChangeRecord change = *ctx_.pending;
      change.outcome = outcome;
      RecordChange(ctx_, std::move(change));
    }
    ctx_.Fail(exitCode, message);
    return Finish();
  }

  ConsoleResult Execute() {
    const ConsoleArgs& args = ctx_.args;
    const SameFileTest sameFile =
        ctx_.platform.sameFile ? ctx_.platform.sameFile
                               : [](const std::wstring&, const std::wstring&) { return false; };
    if (const auto twice = FileNamedTwice(args, sameFile)) {
      ctx_.Fail(exit_code::kUsage, *twice);
      return Finish();
    }
    switch (args.verb) {
      case ConsoleVerb::Help:
        if (!args.json) {
          result_.out = ConsoleHelp(args.helpTopic);
          return result_;
        }
        ctx_.json["text"] = ConsoleHelp(args.helpTopic);
        break;
      case ConsoleVerb::Ports:
        PortsCommand(ctx_);
        break;
      case ConsoleVerb::Version:
        // The JSON answer's header already carries it.
        ctx_.Say(QUORVEL_VERSION_TEXT);
        break;
      case ConsoleVerb::Scan:
      case ConsoleVerb::Show:
      case ConsoleVerb::Set:
      case ConsoleVerb::Backup:
      case ConsoleVerb::Restore:
      case ConsoleVerb::Check:
      case ConsoleVerb::Ping:
        OnBus();
        break;
    }
    return Finish();
  }

 private:
  // The end of the JSON answer: how the command ended, then what its command lists.
  ConsoleResult Finish() {
    const ConsoleArgs& args = ctx_.args;
    finishing_ = true;
    // Said once, at the end: the command went on without it, and its exit code is its own.
    const bool traceLost = !args.traceFile.empty() && ctx_.platform.traceNotWritten &&
                           ctx_.platform.traceNotWritten();
    EndAnswer(ctx_, traceLost);
    result_.exitCode = ctx_.exitCode;
    result_.out = args.json ? JsonText(ctx_.json) + "\n" : ctx_.text;
    // The message goes to standard error with --json too: a script that reads the JSON from
    // standard output still shows its operator what went wrong.
    if (!ctx_.error.empty()) {
      result_.err = "quorvelc: " + ctx_.error + "\n";
    }
    if (traceLost) {
      result_.err += "quorvelc: the trace " + ToUtf8(args.traceFile) + " could not be written\n";
    }
    return result_;
  }

  // Everything that can be wrong with the files is found before anything is sent; then the
  // search, the command, and the bus closed.
  void OnBus() {
    const ConsoleArgs& args = ctx_.args;
    if (ctx_.api == nullptr) {
      ctx_.Fail(exit_code::kLibrary, "the bus library is not loaded");
      return;
    }
    ctx_.json["port"] = args.port.Name();
    if (args.axis) {
      ctx_.json["axis"] = AxisText(*args.axis);
    }
    std::optional<SettingsFile> file;
    if ((args.verb == ConsoleVerb::Restore || args.verb == ConsoleVerb::Check) &&
        !(file = ReadSettings(ctx_))) {
      return;
    }
    if (!args.logFile.empty() && !ctx_.platform.openLog(args.logFile)) {
      ctx_.Fail(exit_code::kUsage,
                "the log " + ToUtf8(args.logFile) + " cannot be opened for appending");
      return;
    }
    if (!args.traceFile.empty() && ctx_.platform.startTrace) {
      ctx_.platform.startTrace();
    }
    if (!ctx_.GoOn("the search")) {
      return;
    }
    KelWrapper bus(*ctx_.api, pump_, SearchLimits{10, uint64_t{args.timeoutSeconds} * 1000});
    AxisSteps steps(*ctx_.api);
    const auto axes = Search(bus, steps);
    if (!axes) {
      return;
    }
    if (!ctx_.GoOn("the first command to an axis")) {
      bus.CloseBus();
      return;
    }
    RunCommand(ctx_, steps, *axes, file);
    bus.CloseBus();
    // Asked to stop after the last step had begun: all was done, but the operator gave up on
    // it, and a script must not carry on as if nothing had happened.
    if (ctx_.exitCode == exit_code::kDone && ctx_.StopRequested()) {
      ctx_.Fail(exit_code::kInterrupted,
                "interrupted after the last step had begun; it was finished");
    }
  }

  // The axes that answered the search; nullopt, with the bus closed, when it left none to work
  // with. Connected with no axis answering goes on with an empty list.
  std::optional<std::vector<int32_t>> Search(KelWrapper& bus, const AxisSteps& steps) {
    const ComPort port = ctx_.args.port;
    pump_.Watch(&bus);
    NoProgress progress;
    std::vector<int32_t> axes;
    // An adapter pulled out during the search is gone from the list afterwards.
    SerialPortList* ports = ctx_.platform.ports;
    const bool listed = ports != nullptr && port.number > 0 && PortListed(*ports, port);
    if (bus.SearchBus(port, progress)) {
      axes = steps.AnsweringAxes();
    } else if (bus.LastOutcome() == SearchOutcome::Aborted) {
      bus.CloseBus();
      ctx_.Fail(exit_code::kInterrupted, "interrupted during the search on " + port.Name());
      return std::nullopt;
    } else if (bus.LastOutcome() == SearchOutcome::TimedOut ||
               ctx_.api->get_zvnt_state() != kZvntStateConnected) {
      bus.CloseBus();
      // Only now has the library let the port go.
      ctx_.reason = DiagnoseSearch(bus, ports, port, listed, pump_);
      ctx_.Fail(SearchFailureRowOf(ctx_.reason->failure).exitCode,
                SearchFailedText(*ctx_.reason, port.Name(), ctx_.args.timeoutSeconds));
      return std::nullopt;
    }
    if (axes.empty()) {
      ctx_.reason = SearchReason{SearchFailure::NoAxis};
    }
    pump_.Watch(nullptr);
    return axes;
  }

  StoppablePump pump_;
  CommandContext ctx_;
  ConsoleResult result_;
  bool finishing_ = false;
};

ConsoleCommand::ConsoleCommand(const ConsoleArgs& args, const ZvntApi* api, EventPump& pump,
                               ConsolePlatform& platform)
    : run_(std::make_unique<Run>(args, api, pump, platform)) {}

ConsoleCommand::~ConsoleCommand() = default;

ConsoleResult ConsoleCommand::Execute() { return run_->Execute(); }

ConsoleResult ConsoleCommand::EndNow(int exitCode, const std::string& message,
                                     const std::string& outcome) {
  return run_->EndNow(exitCode, message, outcome);
}

ConsoleResult RunConsoleCommand(const ConsoleArgs& args, const ZvntApi* api, EventPump& pump,
                                ConsolePlatform& platform) {
  return ConsoleCommand(args, api, pump, platform).Execute();
}

ConsoleResult ConsoleFailure(bool json, int exitCode, const std::string& message,
                             const std::string& command, const std::string& host,
                             const std::string& tag) {
  ConsoleResult result;
  result.exitCode = exitCode;
  result.err = "quorvelc: " + message + "\n";
  if (json) {
    nlohmann::ordered_json object = Header(command, host, tag);
    object["exitCode"] = exitCode;
    object["ok"] = false;
    object["fault"] = nullptr;
    object["error"] = message;
    // Nothing was changed; a command that changes units says so, as it always does.
    const auto none = nlohmann::ordered_json::array();
    if (command == "set" || command == "restore") {
      object["changes"] = none;
    }
    if (command == "check") {
      object["differences"] = none;
      object["checked"] = none;
    }
    if (command == "ping") {
      object["pings"] = none;
    }
    result.out = JsonText(object) + "\n";
  }
  return result;
}

}  // namespace quorvel
