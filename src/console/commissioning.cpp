#include "console/commissioning.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <regex>
#include <vector>

#include "axis/axis_steps.h"
#include "bus/search_failure.h"
#include "console/json_text.h"
#include "console/ping.h"
#include "version.h"
#include "axis/axis_settings.h"
#include "axis/axis_text.h"
#include "axis/baud_table.h"
#include "axis/fault_codes.h"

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

// Where the system gives no clock of its own: the pump's microseconds.
class PumpClock : public TickClock {
 public:
  explicit PumpClock(EventPump& pump) : pump_(pump) {}
  uint64_t Now() override { return pump_.NowUs(); }
  uint64_t PerSecond() override { return 1000000; }

 private:
  EventPump& pump_;
};

std::string AxisText(int32_t axis) { return ToUtf8(AxisNumberText(axis)); }

// The fields every object starts with, a log line's included.
JsonObject Header(const std::string& command, const std::string& host, const std::string& tag) {
  JsonObject object;
  if (command.empty()) {
    object.AddNull("command");
  } else {
    object.Add("command", command);
  }
  object.Add("host", host).Add("version", QUORVEL_VERSION_TEXT);
  if (!tag.empty()) {
    object.Add("tag", tag);
  }
  return object;
}

std::string BaudText(int32_t code) {
  const BaudRow* row = BaudRowForExactCode(code);
  const std::string number = "code " + std::to_string(code);
  return row != nullptr ? std::to_string(row->rate) + " bps (" + number + ")"
                        : number + " (not a rate of the table)";
}

// A setting's value as a person reads it.
std::string ValueText(const AxisSetting& setting, int32_t value) {
  return &setting == &kBaudSetting ? BaudText(value) : std::to_string(value) + " ms";
}

}  // namespace

// One command's run: what it prints, its JSON object and its exit code.
class ConsoleCommand::Run {
 public:
  Run(const ConsoleArgs& args, const ZvntApi* api, EventPump& pump, ConsolePlatform& platform)
      : args_(args),
        api_(api),
        pump_(pump, platform.stopRequested),
        platform_(platform),
        json_(Header(VerbName(), platform.host, args.tag)) {}

  ConsoleResult EndNow(int exitCode, const std::string& message, const std::string& outcome) {
    if (finishing_) {
      return ConsoleFailure(args_.json, exitCode, message, VerbName(), platform_.host, args_.tag);
    }
    if (pending_) {
      const Change c = *pending_;
      Record(c, "null", outcome);
    }
    Fail(exitCode, message);
    return Finish();
  }

  ConsoleResult Execute() {
    const SameFileTest sameFile =
        platform_.sameFile ? platform_.sameFile
                           : [](const std::wstring&, const std::wstring&) { return false; };
    if (const auto twice = FileNamedTwice(args_, sameFile)) {
      Fail(exit_code::kUsage, *twice);
      return Finish();
    }
    switch (args_.verb) {
      case ConsoleVerb::Help:
        if (!args_.json) {
          result_.out = ConsoleHelp(args_.helpTopic);
          return result_;
        }
        json_.Add("text", ConsoleHelp(args_.helpTopic));
        break;
      case ConsoleVerb::Ports:
        Ports();
        break;
      case ConsoleVerb::Version:
        // The JSON answer's header already carries it.
        Say(QUORVEL_VERSION_TEXT);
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
  const char* VerbName() const { return ConsoleVerbName(args_.verb); }

  void Say(const std::string& line) { text_ += line + "\n"; }

  // The message of a search that left no axis to work with, from the same reason as its word.
  std::string SearchFailedText(const SearchReason& reason) const {
    const std::string& port = args_.port;
    switch (reason.failure) {
      case SearchFailure::NoSuchPort:
        return "no connection on " + port + ": this PC has no " + port;
      case SearchFailure::PortInUse:
        return "no connection on " + port + ": " + port + " is in use by another program";
      case SearchFailure::NoBus:
        return "no connection on " + port + ": the bus library could not set up the bus on it";
      case SearchFailure::NoAxis:
        return "no connection on " + port + ": the bus is set up, but no axis answers";
      case SearchFailure::TimedOut:
        return "the bus on " + port + " was still setting up after " +
               std::to_string(args_.timeoutSeconds) + " s";
      case SearchFailure::PortError:
        return "no connection on " + port + ": " + port + " could not be opened (Windows error " +
               std::to_string(reason.error) + ": " + ToUtf8(reason.errorText) + ")";
      case SearchFailure::PortNoAnswer:
        return "no connection on " + port + ": " + port + " did not answer within " +
               std::to_string(PortLookLimits{}.openBoundMs / 1000) + " s of being opened";
      case SearchFailure::QueryRefused:
      case SearchFailure::ReadBackFailed:
      case SearchFailure::AxisWindowFailed:
        break;
    }
    return "no connection on " + port;
  }

  bool Fail(int code, const std::string& message, const std::string& fault = "") {
    exitCode_ = code;
    fault_ = fault;
    error_ = fault.empty() ? message : message + " (" + fault + ")";
    return false;
  }

  bool StopRequested() const { return platform_.stopRequested && platform_.stopRequested(); }

  // Checked before each step that sends something: what was done stays done and is reported.
  bool GoOn(const std::string& before) {
    return !StopRequested() || Fail(exit_code::kInterrupted, "interrupted before " + before);
  }

  ConsoleResult Finish() {
    finishing_ = true;
    json_.Add("exitCode", int32_t{exitCode_});
    json_.Add("ok", exitCode_ == exit_code::kDone);
    if (fault_.empty()) {
      json_.AddNull("fault");
    } else {
      json_.Add("fault", fault_);
    }
    if (error_.empty()) {
      json_.AddNull("error");
    } else {
      json_.Add("error", error_);
    }
    // Said once, at the end: the command went on without it, and its exit code is its own.
    const bool traceLost =
        !args_.traceFile.empty() && platform_.traceNotWritten && platform_.traceNotWritten();
    if (traceLost) {
      json_.Add("trace", "not written");
    }
    if (args_.verb == ConsoleVerb::Set || args_.verb == ConsoleVerb::Restore) {
      std::string list = "[";
      for (const std::string& change : changes_) {
        list += (list.size() > 1 ? "," : "") + change;
      }
      json_.AddRaw("changes", list + "]");
    }
    if (reason_ && exitCode_ != exit_code::kDone) {
      json_.Add("reason", SearchFailureWord(reason_->failure));
      if (reason_->failure == SearchFailure::PortError) {
        json_.Add("portError", int64_t{reason_->error});
      }
    }
    if (args_.verb == ConsoleVerb::Check) {
      std::string list = "[";
      for (const std::string& difference : differences_) {
        list += (list.size() > 1 ? "," : "") + difference;
      }
      json_.AddRaw("differences", list + "]");
      json_.AddRaw("checked", AxisList(checked_));
    }
    if (args_.verb == ConsoleVerb::Ping) {
      nlohmann::ordered_json list = nlohmann::ordered_json::array();
      for (const AxisPing& ping : pinged_) {
        list.push_back(PingFields(ping));
      }
      json_.AddRaw("pings", list.dump());
    }
    result_.exitCode = exitCode_;
    result_.out = args_.json ? json_.Text() + "\n" : text_;
    // The message goes to standard error with --json too: a script that reads the JSON from
    // standard output still shows its operator what went wrong.
    if (!error_.empty()) {
      result_.err = "quorvelc: " + error_ + "\n";
    }
    if (traceLost) {
      result_.err += "quorvelc: the trace " + ToUtf8(args_.traceFile) + " could not be written\n";
    }
    return result_;
  }

  void Ports() {
    const std::vector<SerialPort> ports =
        platform_.ports != nullptr ? platform_.ports->Present() : std::vector<SerialPort>{};
    std::string list = "[";
    for (const SerialPort& port : ports) {
      const std::string name = "COM" + std::to_string(port.number);
      Say(port.name.empty() ? name : name + "  " + ToUtf8(port.name));
      list += (list.size() > 1 ? "," : "") +
              JsonObject().Add("port", name).Add("name", ToUtf8(port.name)).Text();
    }
    if (ports.empty()) {
      Say("no serial port present");
    }
    json_.AddRaw("ports", list + "]");
  }

  void OnBus() {
    if (api_ == nullptr) {
      Fail(exit_code::kLibrary, "the bus library is not loaded");
      return;
    }
    json_.Add("port", args_.port);
    if (args_.axis) {
      json_.Add("axis", AxisText(*args_.axis));
    }
    // Everything that can be wrong with the files is found before anything is sent.
    std::optional<SettingsFile> file;
    if ((args_.verb == ConsoleVerb::Restore || args_.verb == ConsoleVerb::Check) &&
        !(file = ReadSettings())) {
      return;
    }
    if (!args_.logFile.empty() && !platform_.openLog(args_.logFile)) {
      Fail(exit_code::kUsage,
           "the log " + ToUtf8(args_.logFile) + " cannot be opened for appending");
      return;
    }
    if (!args_.traceFile.empty() && platform_.startTrace) {
      platform_.startTrace();
    }

    if (!GoOn("the search")) {
      return;
    }
    KelWrapper bus(*api_, pump_, SearchLimits{10, uint64_t{args_.timeoutSeconds} * 1000});
    pump_.Watch(&bus);
    NoProgress progress;
    AxisSteps steps(*api_);
    std::vector<int32_t> axes;
    // An adapter pulled out during the search is gone from the list afterwards.
    const int number = ComPortNumber(std::wstring(args_.port.begin(), args_.port.end()));
    const bool listed = platform_.ports != nullptr && number > 0 &&
                        PortListed(*platform_.ports, number);
    if (bus.SearchBus(args_.port, progress)) {
      axes = steps.AnsweringAxes();
    } else if (bus.LastOutcome() == SearchOutcome::Aborted) {
      bus.CloseBus();
      Fail(exit_code::kInterrupted, "interrupted during the search on " + args_.port);
      return;
    } else if (bus.LastOutcome() == SearchOutcome::TimedOut ||
               api_->get_zvnt_state() != kZvntStateConnected) {
      bus.CloseBus();
      // Only now has the library let the port go.
      reason_ = DiagnoseSearch(bus, platform_.ports, number, listed, pump_);
      Fail(exit_code::kNoConnection, SearchFailedText(*reason_));
      return;
    }
    if (axes.empty()) {
      reason_ = SearchReason{SearchFailure::NoAxis};
    }
    pump_.Watch(nullptr);
    if (!GoOn("the first command to an axis")) {
      bus.CloseBus();
      return;
    }
    // Connected with no axis answering goes on with an empty list: the command then says
    // which axis does not answer.
    switch (args_.verb) {
      case ConsoleVerb::Scan:
        Scan(axes);
        break;
      case ConsoleVerb::Show:
        if (const auto held = Connect(steps, axes, *args_.axis)) {
          Show(*held);
        }
        break;
      case ConsoleVerb::Backup:
        if (args_.all) {
          BackupAll(steps, axes);
        } else if (const auto held = Connect(steps, axes, *args_.axis)) {
          Show(*held);
          WriteBackup(*held);
        }
        break;
      case ConsoleVerb::Set:
        if (const auto held = Connect(steps, axes, *args_.axis)) {
          Set(steps, axes, *args_.axis, *held);
        }
        break;
      case ConsoleVerb::Restore:
        if (args_.all) {
          RestoreAll(steps, axes, *file);
        } else if (const auto held = Connect(steps, axes, *args_.axis)) {
          const AxisBackup& entry = EntryFor(*file);
          Set(steps, axes, *args_.axis, *held, Restoring(entry));
        }
        break;
      case ConsoleVerb::Check:
        Check(steps, axes, *file);
        break;
      case ConsoleVerb::Ping:
        Ping(steps, axes);
        break;
      case ConsoleVerb::Help:
      case ConsoleVerb::Ports:
      case ConsoleVerb::Version:
        break;
    }
    bus.CloseBus();
    // Asked to stop after the last step had begun: all was done, but the operator gave up on
    // it, and a script must not carry on as if nothing had happened.
    if (exitCode_ == exit_code::kDone && StopRequested()) {
      Fail(exit_code::kInterrupted, "interrupted after the last step had begun; it was finished");
    }
  }

  void Scan(const std::vector<int32_t>& axes) {
    std::string list = "[";
    std::string line;
    for (int32_t axis : axes) {
      list += (list.size() > 1 ? "," : "") + JsonString(AxisText(axis));
      line += (line.empty() ? "" : " ") + AxisText(axis);
    }
    json_.AddRaw("axes", list + "]");
    if (axes.empty()) {
      Fail(exit_code::kNoAnswer, "the bus on " + args_.port + " is connected but no axis answers");
      return;
    }
    Say("axes answering on " + args_.port + ": " + line);
  }

  // The axis must be among those that answered and accept "Q1"; then what it holds.
  std::optional<ReadBack> Connect(const AxisSteps& steps, const std::vector<int32_t>& axes,
                                  int32_t axis) {
    if (!Answers(axes, axis)) {
      Fail(exit_code::kNoAnswer, "axis " + AxisText(axis) + " does not answer on " + args_.port);
      return std::nullopt;
    }
    // The axis answered the search: a refused "Q1" is a refusal with its fault code, as every
    // other step's.
    if (!steps.Query(axis)) {
      reason_ = SearchReason::OnAxis(SearchFailure::QueryRefused, axis);
      Fail(exit_code::kRefused, "axis " + AxisText(axis) + " did not accept the query",
           ToUtf8(kFaultQuery));
      return std::nullopt;
    }
    const ReadBack held = steps.Read(axis, false);
    if (!held.complete()) {
      reason_ = SearchReason::OnAxis(SearchFailure::ReadBackFailed, axis);
      Fail(exit_code::kRefused, "the settings of axis " + AxisText(axis) + " could not be read");
      return std::nullopt;
    }
    return held;
  }

  void Show(const ReadBack& held) {
    if (const BaudRow* row = BaudRowForExactCode(*held.baudCode)) {
      json_.Add("baudRate", int64_t{row->rate});
    } else {
      json_.AddNull("baudRate");
    }
    json_.Add("baudCode", *held.baudCode).Add("responseDelay", *held.responseDelay);
    Say("axis " + AxisText(*args_.axis) + " on " + args_.port + ": baud rate " +
        BaudText(*held.baudCode) + ", response delay " + std::to_string(*held.responseDelay) +
        " ms");
  }

  static bool Answers(const std::vector<int32_t>& axes, int32_t axis) {
    return std::find(axes.begin(), axes.end(), axis) != axes.end();
  }

  static std::string AxisList(const std::vector<int32_t>& axes) {
    std::string list = "[";
    for (int32_t axis : axes) {
      list += (list.size() > 1 ? "," : "") + JsonString(AxisText(axis));
    }
    return list + "]";
  }

  static std::string AxesText(const std::vector<int32_t>& axes) {
    std::string text;
    for (int32_t axis : axes) {
      text += (text.empty() ? "" : " ") + AxisText(axis);
    }
    return text;
  }

  std::optional<SettingsFile> ReadSettings() {
    std::string bytes;
    if (!platform_.readFile(args_.file, bytes)) {
      Fail(exit_code::kUsage, "the settings file " + ToUtf8(args_.file) + " cannot be read");
      return std::nullopt;
    }
    std::string why;
    auto file = ParseSettingsFile(bytes, why);
    if (!file) {
      Fail(exit_code::kUsage, "the settings file " + ToUtf8(args_.file) + " " + why);
      return std::nullopt;
    }
    // One axis's file gives its settings to whichever axis is named; a machine file gives the
    // named axis its own entry, and must have one.
    if (!args_.all && file->version == kMachineFileVersion &&
        file->Find(*args_.axis) == nullptr) {
      Fail(exit_code::kUsage, "the machine file " + ToUtf8(args_.file) + " holds no axis " +
                                  AxisText(*args_.axis) + " (it holds " +
                                  AxesText(FileAxes(*file)) + ")");
      return std::nullopt;
    }
    return file;
  }

  static std::vector<int32_t> FileAxes(const SettingsFile& file) {
    std::vector<int32_t> axes;
    for (const AxisBackup& entry : file.axes) {
      axes.push_back(entry.axis);
    }
    return axes;
  }

  // The entry for the named axis: a machine file's own, or a one-axis file's only one.
  const AxisBackup& EntryFor(const SettingsFile& file) const {
    const AxisBackup* entry = file.version == kMachineFileVersion ? file.Find(*args_.axis)
                                                                   : &file.axes.front();
    return *entry;
  }

  static ConsoleArgs Restoring(const AxisBackup& entry) {
    ConsoleArgs want;
    want.baudCode = entry.baudCode;
    want.delay = entry.responseDelay;
    return want;
  }

  // Every answering axis, read one at a time in number order; the file is written only when
  // all of them were read and hold a code of the table.
  void BackupAll(const AxisSteps& steps, const std::vector<int32_t>& axes) {
    if (axes.empty()) {
      Fail(exit_code::kNoAnswer, "the bus on " + args_.port + " is connected but no axis answers");
      return;
    }
    std::vector<AxisBackup> machine;
    std::string list = "[";
    for (int32_t axis : axes) {
      if (!GoOn("the read of axis " + AxisText(axis))) {
        return;
      }
      const auto held = Connect(steps, axes, axis);
      if (!held) {
        return;
      }
      const AxisBackup entry{axis, *held->baudCode, *held->responseDelay};
      if (BaudRowForExactCode(entry.baudCode) == nullptr) {
        Fail(exit_code::kRefused, "axis " + AxisText(axis) + " holds the baud-rate code " +
                                      std::to_string(entry.baudCode) +
                                      ", which is not in the table: no backup written");
        return;
      }
      machine.push_back(entry);
      JsonObject settings;
      settings.Add("axis", AxisText(axis)).Add("baudCode", entry.baudCode);
      settings.Add("baudRate", int64_t{BaudRowForExactCode(entry.baudCode)->rate});
      settings.Add("responseDelay", entry.responseDelay);
      list += (list.size() > 1 ? "," : "") + settings.Text();
      Say("axis " + AxisText(axis) + ": baud rate " + BaudText(entry.baudCode) +
          ", response delay " + std::to_string(entry.responseDelay) + " ms");
    }
    json_.AddRaw("settings", list + "]");
    if (!platform_.writeFile(args_.file, MachineText(machine, args_.port, platform_.utcNow()))) {
      Fail(exit_code::kFileNotWritten,
           "the machine file " + ToUtf8(args_.file) + " could not be written");
      return;
    }
    json_.Add("file", ToUtf8(args_.file));
    Say("saved " + std::to_string(machine.size()) + " axes to " + ToUtf8(args_.file));
  }

  // Each axis of the file that answers, in number order, as `restore --axis` would; the first
  // failure stops it. Axes that one side holds and the other does not are listed, and make the
  // command fail once the others are done.
  void RestoreAll(const AxisSteps& steps, const std::vector<int32_t>& axes,
                  const SettingsFile& file) {
    std::vector<int32_t> notAnswering;
    std::vector<int32_t> notInFile;
    std::vector<int32_t> restored;
    for (const AxisBackup& entry : file.axes) {
      if (!Answers(axes, entry.axis)) {
        notAnswering.push_back(entry.axis);
      }
    }
    for (int32_t axis : axes) {
      if (file.Find(axis) == nullptr) {
        notInFile.push_back(axis);
      }
    }
    for (const AxisBackup& entry : file.axes) {
      if (!Answers(axes, entry.axis)) {
        continue;
      }
      if (!GoOn("the restore of axis " + AxisText(entry.axis))) {
        break;
      }
      const auto held = Connect(steps, axes, entry.axis);
      if (!held) {
        break;
      }
      Set(steps, axes, entry.axis, *held, Restoring(entry));
      if (exitCode_ != exit_code::kDone) {
        break;
      }
      restored.push_back(entry.axis);
    }
    json_.AddRaw("restored", AxisList(restored));
    json_.AddRaw("notAnswering", AxisList(notAnswering));
    json_.AddRaw("notInFile", AxisList(notInFile));
    if (exitCode_ != exit_code::kDone) {
      return;
    }
    if (!restored.empty()) {
      Say("restored axes " + AxesText(restored));
    }
    if (!notAnswering.empty() || !notInFile.empty()) {
      Fail(exit_code::kAxesDiffer, AxesDifferText(notAnswering, notInFile));
    }
  }

  std::string AxesDifferText(const std::vector<int32_t>& notAnswering,
                             const std::vector<int32_t>& notInFile) const {
    std::string text;
    if (!notAnswering.empty()) {
      text = "axes of the file that do not answer on " + args_.port + ": " +
             AxesText(notAnswering);
    }
    if (!notInFile.empty()) {
      text += (text.empty() ? "" : "; ") + std::string("axes answering that the file does not hold: ") +
              AxesText(notInFile);
    }
    return text;
  }

  // Reads each axis and compares it with the file. Sends nothing that could change a unit:
  // only the search, "Q1" and reads.
  void Check(const AxisSteps& steps, const std::vector<int32_t>& axes, const SettingsFile& file) {
    std::vector<AxisBackup> wanted;
    if (args_.all) {
      wanted = file.axes;
    } else {
      wanted.push_back(EntryFor(file));
      wanted.back().axis = *args_.axis;
    }
    std::vector<int32_t> notAnswering;
    std::vector<int32_t> notInFile;
    for (const AxisBackup& entry : wanted) {
      if (!Answers(axes, entry.axis)) {
        if (!args_.all) {
          Fail(exit_code::kNoAnswer,
               "axis " + AxisText(entry.axis) + " does not answer on " + args_.port);
          return;
        }
        notAnswering.push_back(entry.axis);
        continue;
      }
      if (!GoOn("the read of axis " + AxisText(entry.axis))) {
        return;
      }
      const auto held = Connect(steps, axes, entry.axis);
      if (!held) {
        return;
      }
      checked_.push_back(entry.axis);
      Compare(entry, kBaudSetting, entry.baudCode, *held->baudCode);
      Compare(entry, kDelaySetting, entry.responseDelay, *held->responseDelay);
    }
    if (args_.all) {
      for (int32_t axis : axes) {
        if (file.Find(axis) == nullptr) {
          notInFile.push_back(axis);
        }
      }
      json_.AddRaw("notAnswering", AxisList(notAnswering));
      json_.AddRaw("notInFile", AxisList(notInFile));
    }
    if (differences_.empty() && notAnswering.empty() && notInFile.empty()) {
      Say("axes " + AxesText(checked_) + " hold what " + ToUtf8(args_.file) + " holds");
      return;
    }
    std::string why = std::to_string(differences_.size()) +
                      (differences_.size() == 1 ? " difference" : " differences") +
                      " from " + ToUtf8(args_.file);
    const std::string axesDiffer = AxesDifferText(notAnswering, notInFile);
    Fail(exit_code::kDiffers, axesDiffer.empty() ? why : why + "; " + axesDiffer);
  }

  // Each axis in turn, its figures said and logged as soon as it is done; Ctrl+C ends it with
  // the figures so far.
  void Ping(const AxisSteps& steps, const std::vector<int32_t>& axes) {
    if (args_.all && axes.empty()) {
      Fail(exit_code::kNoAnswer, "the bus on " + args_.port + " is connected but no axis answers");
      return;
    }
    PumpClock pumpClock(pump_);
    TickClock& clock = platform_.clock != nullptr ? *platform_.clock : pumpClock;
    bool logged = true;
    for (int32_t axis : args_.all ? axes : std::vector<int32_t>{*args_.axis}) {
      pinged_.emplace_back(axis, Answers(axes, axis));
      AxisPing& ping = pinged_.back();
      const bool whole = !ping.found ||
                         PingAxis(steps, clock, args_.count, [this] { return StopRequested(); }, ping);
      text_ += PingText(ping, args_.port);
      logged = LogPing(ping) && logged;
      if (!whole) {
        Fail(exit_code::kInterrupted, "interrupted after " + std::to_string(ping.sent) + " of " +
                                          std::to_string(args_.count) + " queries to axis " +
                                          AxisText(axis));
        return;
      }
    }
    if (const int code = PingExitCode(pinged_); code != exit_code::kDone) {
      Fail(code, PingProblem(pinged_, args_.port));
    } else if (!logged) {
      Fail(exit_code::kFileNotWritten,
           "every query was answered, but the log " + ToUtf8(args_.logFile) +
               " could not be written" + (logNotLocked_ ? ": its lock could not be taken" : ""));
    }
  }

  bool LogPing(const AxisPing& ping) {
    if (args_.logFile.empty()) {
      return true;
    }
    JsonObject line = Header(VerbName(), platform_.host, args_.tag);
    line.Add("time", platform_.utcNow()).Add("port", args_.port);
    const nlohmann::ordered_json fields = PingFields(ping);
    for (auto field = fields.begin(); field != fields.end(); ++field) {
      line.AddRaw(field.key(), field.value().dump());
    }
    const LogWrite written = platform_.appendLog(line.Text());
    logNotLocked_ = logNotLocked_ || written == LogWrite::NotLocked;
    return written == LogWrite::Written;
  }

  void Compare(const AxisBackup& entry, const AxisSetting& setting, int32_t inFile,
               int32_t held) {
    if (SettingKept(inFile, held)) {
      return;
    }
    JsonObject difference;
    difference.Add("axis", AxisText(entry.axis)).Add("setting", setting.name);
    difference.Add("file", inFile).Add("held", held);
    differences_.push_back(difference.Text());
    Say("axis " + AxisText(entry.axis) + ": " + setting.name + " is " +
        ValueText(setting, held) + ", the file says " + ValueText(setting, inFile));
  }

  void WriteBackup(const ReadBack& held) {
    const AxisBackup backup{*args_.axis, *held.baudCode, *held.responseDelay};
    if (BaudRowForExactCode(backup.baudCode) == nullptr) {
      Fail(exit_code::kRefused, "the axis holds the baud-rate code " +
                                    std::to_string(backup.baudCode) +
                                    ", which is not in the table: no backup written");
      return;
    }
    if (!platform_.writeFile(args_.file, BackupText(backup, args_.port, platform_.utcNow()))) {
      Fail(exit_code::kFileNotWritten,
           "the backup file " + ToUtf8(args_.file) + " could not be written");
      return;
    }
    json_.Add("file", ToUtf8(args_.file));
    Say("saved to " + ToUtf8(args_.file));
  }

  // One change, recorded once: in the JSON's list, on the screen and in the log.
  struct Change {
    int32_t axis;
    const char* setting;
    std::string oldValue;  // as JSON
    std::string newValue;  // as JSON
  };

  // The change about to be sent: a crash in the middle of it still reports it.
  void Begin(const Change& c) { pending_ = c; }

  // Returns false when the log line could not be written.
  bool Record(const Change& c, const std::string& readBack, const std::string& outcome) {
    pending_.reset();
    JsonObject change;
    change.Add("axis", AxisText(c.axis)).Add("setting", c.setting).AddRaw("old", c.oldValue).AddRaw("new", c.newValue);
    change.AddRaw("readBack", readBack).Add("outcome", outcome);
    changes_.push_back(change.Text());
    Say(std::string(c.setting) + " of axis " + AxisText(c.axis) + ": " + c.oldValue + " -> " +
        c.newValue + ", read back " + readBack + ": " + outcome);
    if (args_.logFile.empty()) {
      return true;
    }
    JsonObject line = Header(VerbName(), platform_.host, args_.tag);
    line.Add("time", platform_.utcNow()).Add("port", args_.port).Add("axis", AxisText(c.axis));
    line.Add("setting", c.setting).AddRaw("old", c.oldValue).AddRaw("new", c.newValue);
    line.AddRaw("readBack", readBack).Add("outcome", outcome);
    const LogWrite written = platform_.appendLog(line.Text());
    logNotLocked_ = logNotLocked_ || written == LogWrite::NotLocked;
    return written == LogWrite::Written;
  }

  std::string LogNote() const {
    return logNotLocked_ ? " (and the log could not be written: its lock could not be taken)"
                         : " (and the log could not be written)";
  }

  bool LogFailed(const Change& c) {
    return Fail(exit_code::kFileNotWritten, std::string(c.setting) + " of axis " +
                                                AxisText(c.axis) + " was changed, but the log " +
                                                ToUtf8(args_.logFile) + " could not be written" +
                                                (logNotLocked_ ? ": its lock could not be taken"
                                                               : ""));
  }

  // A refused step or a failed read-back ends the command; so does a value the axis did not
  // keep. Every way the change ends is recorded.
  bool Conclude(const Change& c, ChangeStep step, std::wstring_view faultCode,
                const std::string& readBack, bool kept, const std::string& notKept) {
    // When the change failed too, its own failure is the one reported: it says more about the
    // unit than the log does.
    const std::string fault = ToUtf8(faultCode);
    switch (step) {
      case ChangeStep::WriteRefused: {
        const bool logged = Record(c, "null", "refused " + fault);
        return Fail(exit_code::kRefused,
                    std::string(c.setting) + " was refused" + (logged ? "" : LogNote()), fault);
      }
      case ChangeStep::StoreRefused: {
        const bool logged = Record(c, "null", "refused " + fault);
        return Fail(exit_code::kRefused,
                    "\"V5\" after the change of " + std::string(c.setting) + " was refused" +
                        (logged ? "" : LogNote()),
                    fault);
      }
      case ChangeStep::ReadBackFailed: {
        const bool logged = Record(c, "null", "read-back failed");
        return Fail(exit_code::kRefused, "the read-back after the change of " +
                                             std::string(c.setting) + " failed" +
                                             (logged ? "" : LogNote()));
      }
      case ChangeStep::Done: {
        const bool logged = Record(c, readBack, kept ? "verified" : "not kept");
        if (!kept) {
          return Fail(exit_code::kNotKept, notKept + (logged ? "" : LogNote()));
        }
        return logged || LogFailed(c);
      }
    }
    return false;
  }

  static std::string Number(const std::optional<int32_t>& value) {
    return value ? std::to_string(*value) : "null";
  }

  // The changes `want` asks of the axis, in order; `want` is the command line's for set.
  void Set(const AxisSteps& steps, const std::vector<int32_t>& axes, int32_t axis, ReadBack held,
           const std::optional<ConsoleArgs>& restoring = std::nullopt) {
    const ConsoleArgs& want = restoring ? *restoring : args_;
    if (want.newAxis) {
      if (axes.size() > 1) {
        Fail(exit_code::kSeveralAxes,
             std::to_string(axes.size()) + " axes answer: renumbering needs exactly one");
        return;
      }
      const Change c{*want.newAxis, "axis", JsonString(AxisText(axis)),
                     JsonString(AxisText(*want.newAxis))};
      if (!GoOn("the renumbering")) {
        return;
      }
      Begin(c);
      steps.Renumber(axis, *want.newAxisDigit, *want.newAxis);
      axis = *want.newAxis;
      json_.Add("newAxis", AxisText(axis));
      const ChangeResult r = steps.StoreRenumbered(axis);
      const bool answers = r.step == ChangeStep::Done && steps.Query(axis);
      if (!Conclude(c, r.step, FaultOf(r.step, kFaultRenumberStore, kFaultRenumberStore),
                    answers ? c.newValue : "null", answers,
                    "the axis does not answer under its new number " + AxisText(axis))) {
        return;
      }
      held = r.readBack;
    }
    struct Wanted {
      const AxisSetting& setting;
      std::optional<int32_t> value;
      const char* what;
    };
    for (const Wanted& w : {Wanted{kBaudSetting, want.baudCode, "the baud rate"},
                            Wanted{kDelaySetting, want.delay, "the response delay"}}) {
      if (!w.value) {
        continue;
      }
      const Change c{axis, w.setting.name, Number(held.*w.setting.held), Number(w.value)};
      if (!GoOn(std::string("the change of ") + w.what)) {
        return;
      }
      Begin(c);
      const SettingChange r = ChangeSetting(steps, axis, w.setting, *w.value);
      const auto heldNow = r.Held(w.setting);
      if (!Conclude(c, r.result.step, r.fault, Number(heldNow), r.kept,
                    std::string(w.what) + " " + ValueText(w.setting, *w.value) +
                        " was written but the axis holds " +
                        (heldNow ? ValueText(w.setting, *heldNow) : "nothing"))) {
        return;
      }
      held = r.result.readBack;
    }
    if (!args_.all) {
      json_.Add("baudCode", *held.baudCode).Add("responseDelay", *held.responseDelay);
    }
  }

  const ConsoleArgs& args_;
  const ZvntApi* api_;
  StoppablePump pump_;
  ConsolePlatform& platform_;
  ConsoleResult result_;
  JsonObject json_;
  std::optional<Change> pending_;
  bool finishing_ = false;
  std::string text_;
  std::vector<std::string> changes_;
  std::vector<std::string> differences_;
  std::vector<int32_t> checked_;  // check: the axes read and compared
  std::vector<AxisPing> pinged_;  // ping: each axis's queries so far
  bool logNotLocked_ = false;
  // Why the search left no axis to work with, or the first step with an axis it found failed.
  std::optional<SearchReason> reason_;
  int exitCode_ = exit_code::kDone;
  std::string fault_;
  std::string error_;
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
    JsonObject object = Header(command, host, tag);
    object.Add("exitCode", int32_t{exitCode}).Add("ok", false).AddNull("fault");
    object.Add("error", message);
    // Nothing was changed; a command that changes units says so, as it always does.
    if (command == "set" || command == "restore") {
      object.AddRaw("changes", "[]");
    }
    if (command == "check") {
      object.AddRaw("differences", "[]").AddRaw("checked", "[]");
    }
    if (command == "ping") {
      object.AddRaw("pings", "[]");
    }
    result.out = object.Text() + "\n";
  }
  return result;
}

namespace {

void AddAxisSettings(JsonObject& object, const AxisBackup& backup) {
  object.Add("axis", AxisText(backup.axis)).Add("baudCode", backup.baudCode);
  object.Add("responseDelay", backup.responseDelay);
  // For the reader only: restore takes the code above.
  if (const BaudRow* row = BaudRowForExactCode(backup.baudCode)) {
    object.Add("baudRate", int64_t{row->rate});
  }
}

// The reader takes what the schema (docs/schema/quorvel-axis-settings.schema.json) takes and
// nothing else: every file quorvelc has written, and no file that says two things at once.
constexpr std::array<const char*, 4> kEntryFields = {"axis", "baudCode", "responseDelay",
                                                     "baudRate"};
constexpr std::array<const char*, 4> kFileFields = {"format", "version", "port", "time"};

template <size_t N>
bool Among(const std::string& key, const std::array<const char*, N>& names) {
  return std::any_of(names.begin(), names.end(), [&key](const char* name) { return key == name; });
}

// "COM1" … "COM255" as written, and a UTC time to the second, where a file has them.
bool PortAndTimeAsWritten(const nlohmann::json& object, std::string& error) {
  const auto port = object.find("port");
  if (port != object.end() &&
      !(port->is_string() && std::regex_match(port->get<std::string>(),
                                               std::regex("COM[1-9][0-9]{0,2}")))) {
    error = "has a port that is not COM1 to COM255";
    return false;
  }
  const auto time = object.find("time");
  if (time != object.end() &&
      !(time->is_string() &&
        std::regex_match(time->get<std::string>(),
                         std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z")))) {
    error = "has a time that is not a UTC time such as 2026-12-13T03:59:31Z";
    return false;
  }
  return true;
}

// One axis's entry: its number (one upper-case hex digit, as written), a code of the baud-rate
// table, the rate of that code if the rate is given, and a 32-bit delay.
std::optional<AxisBackup> AxisEntry(const FlatJson& fields, bool inList, std::string& error) {
  for (const auto& [key, value] : fields) {
    if (!Among(key, kEntryFields) && (inList || !Among(key, kFileFields))) {
      error = "has a field \"" + key + "\" that settings files do not have";
      return std::nullopt;
    }
  }
  auto text_of = [&](const char* key) -> const std::string* {
    const auto it = fields.find(key);
    return it == fields.end() ? nullptr : std::get_if<std::string>(&it->second);
  };
  auto number_of = [&](const char* key) -> std::optional<int64_t> {
    const auto it = fields.find(key);
    const int64_t* n = it == fields.end() ? nullptr : std::get_if<int64_t>(&it->second);
    return n != nullptr ? std::optional(*n) : std::nullopt;
  };
  const std::string* axis = text_of("axis");
  int32_t number = -1;
  if (axis != nullptr && axis->size() == 1 && !std::islower(static_cast<unsigned char>((*axis)[0]))) {
    number = HexDigitValue(static_cast<wchar_t>((*axis)[0])).value_or(-1);
  }
  if (number < 0) {
    error = "has no axis number 0 to F (one digit, upper case)";
    return std::nullopt;
  }
  const auto code = number_of("baudCode");
  const auto delay = number_of("responseDelay");
  const std::string which = " for axis " + AxisText(number);
  if (!code || *code < INT32_MIN || *code > INT32_MAX ||
      BaudRowForExactCode(static_cast<int32_t>(*code)) == nullptr) {
    error = "has no baud-rate code of the table" + which;
    return std::nullopt;
  }
  if (!delay || *delay < INT32_MIN || *delay > INT32_MAX) {
    error = "has no response delay in the 32-bit range" + which;
    return std::nullopt;
  }
  const int32_t rate = BaudRowForExactCode(static_cast<int32_t>(*code))->rate;
  if (fields.count("baudRate") != 0 && number_of("baudRate") != int64_t{rate}) {
    error = "has a baud rate that is not the rate of its code " + std::to_string(*code) +
            " (" + std::to_string(rate) + ")" + which;
    return std::nullopt;
  }
  return AxisBackup{number, static_cast<int32_t>(*code), static_cast<int32_t>(*delay)};
}

}  // namespace

const AxisBackup* SettingsFile::Find(int32_t axis) const {
  for (const AxisBackup& entry : axes) {
    if (entry.axis == axis) {
      return &entry;
    }
  }
  return nullptr;
}

std::string BackupText(const AxisBackup& backup, const std::string& port, const std::string& time) {
  JsonObject object;
  object.Add("format", kBackupFormat).Add("version", kAxisFileVersion);
  AddAxisSettings(object, backup);
  object.Add("port", port).Add("time", time);
  return object.Text() + "\n";
}

std::string MachineText(const std::vector<AxisBackup>& axes, const std::string& port,
                        const std::string& time) {
  std::string list = "[";
  for (const AxisBackup& backup : axes) {
    JsonObject entry;
    AddAxisSettings(entry, backup);
    list += (list.size() > 1 ? "," : "") + entry.Text();
  }
  JsonObject object;
  object.Add("format", kBackupFormat).Add("version", kMachineFileVersion);
  object.AddRaw("axes", list + "]").Add("port", port).Add("time", time);
  return object.Text() + "\n";
}

std::optional<SettingsFile> ParseSettingsFile(std::string_view text, std::string& error) {
  const auto object = ParseJsonObject(text);
  if (!object) {
    error = "is not a settings file of quorvelc (not one JSON object)";
    return std::nullopt;
  }
  const auto format = object->find("format");
  if (format == object->end() || !format->is_string() ||
      format->get<std::string>() != kBackupFormat) {
    error = std::string("is not of the format \"") + kBackupFormat + "\"";
    return std::nullopt;
  }
  auto version = object->find("version");
  if (version != object->end() && !version->is_number_integer()) {
    version = object->end();
  }
  SettingsFile file;
  if (version != object->end() && *version == kAxisFileVersion) {
    file.version = kAxisFileVersion;
    const auto fields = FlatObject(*object);
    if (!fields) {
      error = "is not a settings file of quorvelc (a version 1 file is one flat object)";
      return std::nullopt;
    }
    const auto entry = AxisEntry(*fields, false, error);
    if (!entry || !PortAndTimeAsWritten(*object, error)) {
      return std::nullopt;
    }
    file.axes.push_back(*entry);
    return file;
  }
  if (version == object->end() || *version != kMachineFileVersion) {
    error = "is of a version this quorvelc does not read (it reads versions " +
            std::to_string(kAxisFileVersion) + " and " + std::to_string(kMachineFileVersion) +
            ")";
    return std::nullopt;
  }
  file.version = kMachineFileVersion;
  const auto axes = object->find("axes");
  if (axes == object->end() || !axes->is_array() || axes->empty() || axes->size() > 16) {
    error = "has no list of 1 to 16 axes";
    return std::nullopt;
  }
  for (const auto& [key, value] : object->items()) {
    if (!Among(key, kFileFields) && key != "axes") {
      error = "has a field \"" + key + "\" that machine files do not have";
      return std::nullopt;
    }
  }
  if (!PortAndTimeAsWritten(*object, error)) {
    return std::nullopt;
  }
  for (const nlohmann::json& item : *axes) {
    const auto fields = FlatObject(item);
    if (!fields) {
      error = "has an entry in its list of axes that is not one flat object";
      return std::nullopt;
    }
    const auto entry = AxisEntry(*fields, true, error);
    if (!entry) {
      return std::nullopt;
    }
    if (file.Find(entry->axis) != nullptr) {
      error = "holds axis " + AxisText(entry->axis) + " twice";
      return std::nullopt;
    }
    file.axes.push_back(*entry);
  }
  std::sort(file.axes.begin(), file.axes.end(),
            [](const AxisBackup& a, const AxisBackup& b) { return a.axis < b.axis; });
  return file;
}

}  // namespace quorvel
