#include "console/commissioning.h"

#include <algorithm>
#include <vector>

#include "bus/axis_steps.h"
#include "console/json_text.h"
#include "windows/axis_text.h"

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

std::string AxisText(int32_t axis) { return ToUtf8(AxisNumberText(axis)); }

std::string BaudText(int32_t code) {
  const auto rate = BaudRateForCode(code);
  return (rate ? std::to_string(*rate) + " bps" : std::string("unknown rate")) + " (code " +
         std::to_string(code) + ")";
}

// One command's run: what it prints, its JSON object and its exit code.
class Run {
 public:
  Run(const ConsoleArgs& args, const ZvntApi* api, EventPump& pump, ConsolePlatform& platform)
      : args_(args), api_(api), pump_(pump), platform_(platform) {
    json_.Add("command", VerbName());
  }

  ConsoleResult Execute() {
    switch (args_.verb) {
      case ConsoleVerb::Help:
        result_.out = ConsoleHelp();
        return result_;
      case ConsoleVerb::Ports:
        Ports();
        break;
      case ConsoleVerb::Scan:
      case ConsoleVerb::Show:
      case ConsoleVerb::Set:
      case ConsoleVerb::Backup:
      case ConsoleVerb::Restore:
        OnBus();
        break;
    }
    return Finish();
  }

 private:
  const char* VerbName() const {
    switch (args_.verb) {
      case ConsoleVerb::Help:
        return "help";
      case ConsoleVerb::Ports:
        return "ports";
      case ConsoleVerb::Scan:
        return "scan";
      case ConsoleVerb::Show:
        return "show";
      case ConsoleVerb::Set:
        return "set";
      case ConsoleVerb::Backup:
        return "backup";
      case ConsoleVerb::Restore:
        return "restore";
    }
    return "";
  }

  void Say(const std::string& line) { text_ += line + "\n"; }

  bool Fail(int code, const std::string& message, const std::string& fault = "") {
    exitCode_ = code;
    fault_ = fault;
    error_ = fault.empty() ? message : message + " (" + fault + ")";
    return false;
  }

  ConsoleResult Finish() {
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
    if (!changes_.empty()) {
      std::string list = "[";
      for (const std::string& change : changes_) {
        list += (list.size() > 1 ? "," : "") + change;
      }
      json_.AddRaw("changes", list + "]");
    }
    result_.exitCode = exitCode_;
    result_.out = args_.json ? json_.Text() + "\n" : text_;
    // The message goes to standard error with --json too: a script that reads the JSON from
    // standard output still shows its operator what went wrong.
    if (!error_.empty()) {
      result_.err = "quorvelc: " + error_ + "\n";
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
    json_.Add("port", args_.port);
    if (args_.axis) {
      json_.Add("axis", AxisText(*args_.axis));
    }
    // Everything that can be wrong with the files is found before anything is sent.
    std::optional<AxisBackup> backup;
    if (args_.verb == ConsoleVerb::Restore && !(backup = ReadBackup())) {
      return;
    }
    if (!args_.logFile.empty() && !platform_.openLog(args_.logFile)) {
      Fail(exit_code::kUsage,
           "the log " + ToUtf8(args_.logFile) + " cannot be opened for appending");
      return;
    }

    KelWrapper bus(*api_, pump_, SearchLimits{10, uint64_t{args_.timeoutSeconds} * 1000});
    NoProgress progress;
    AxisSteps steps(*api_);
    std::vector<int32_t> axes;
    if (bus.SearchBus(args_.port, progress)) {
      axes = steps.AnsweringAxes();
    } else if (bus.LastOutcome() == SearchOutcome::TimedOut ||
               api_->get_zvnt_state() != kZvntStateConnected) {
      bus.CloseBus();
      Fail(exit_code::kNoConnection, bus.LastOutcome() == SearchOutcome::TimedOut
                                         ? "the bus on " + args_.port +
                                               " was still setting up after " +
                                               std::to_string(args_.timeoutSeconds) + " s"
                                         : "no connection on " + args_.port);
      return;
    }
    // Connected with no axis answering goes on with an empty list: the command then says
    // which axis does not answer.
    switch (args_.verb) {
      case ConsoleVerb::Scan:
        Scan(axes);
        break;
      case ConsoleVerb::Show:
      case ConsoleVerb::Backup:
        if (const auto held = Connect(steps, axes)) {
          Show(*held);
          if (args_.verb == ConsoleVerb::Backup) {
            WriteBackup(*held);
          }
        }
        break;
      case ConsoleVerb::Set:
        if (const auto held = Connect(steps, axes)) {
          Set(steps, axes, *held);
        }
        break;
      case ConsoleVerb::Restore:
        if (const auto held = Connect(steps, axes)) {
          ConsoleArgs restore = args_;
          restore.baudCode = backup->baudCode;
          restore.delay = backup->responseDelay;
          restore.newAxis.reset();
          Set(steps, axes, *held, &restore);
        }
        break;
      case ConsoleVerb::Help:
      case ConsoleVerb::Ports:
        break;
    }
    bus.CloseBus();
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
  std::optional<ReadBack> Connect(const AxisSteps& steps, const std::vector<int32_t>& axes) {
    const int32_t axis = *args_.axis;
    if (std::find(axes.begin(), axes.end(), axis) == axes.end()) {
      Fail(exit_code::kNoAnswer, "axis " + AxisText(axis) + " does not answer on " + args_.port);
      return std::nullopt;
    }
    if (!steps.Query(axis)) {
      Fail(exit_code::kNoAnswer, "axis " + AxisText(axis) + " did not accept the query", "#0301");
      return std::nullopt;
    }
    const ReadBack held = steps.Read(axis, false);
    if (!held.complete()) {
      Fail(exit_code::kRefused, "the settings of axis " + AxisText(axis) + " could not be read");
      return std::nullopt;
    }
    return held;
  }

  void Show(const ReadBack& held) {
    const auto rate = BaudRateForCode(*held.baudCode);
    if (rate) {
      json_.Add("baudRate", int64_t{*rate});
    } else {
      json_.AddNull("baudRate");
    }
    json_.Add("baudCode", *held.baudCode).Add("responseDelay", *held.responseDelay);
    Say("axis " + AxisText(*args_.axis) + " on " + args_.port + ": baud rate " +
        BaudText(*held.baudCode) + ", response delay " + std::to_string(*held.responseDelay) +
        " ms");
  }

  std::optional<AxisBackup> ReadBackup() {
    std::string bytes;
    if (!platform_.readFile(args_.file, bytes)) {
      Fail(exit_code::kUsage, "the backup file " + ToUtf8(args_.file) + " cannot be read");
      return std::nullopt;
    }
    std::string why;
    auto backup = ParseBackup(bytes, why);
    if (!backup) {
      Fail(exit_code::kUsage, "the backup file " + ToUtf8(args_.file) + " " + why);
    }
    return backup;
  }

  void WriteBackup(const ReadBack& held) {
    const AxisBackup backup{*args_.axis, *held.baudCode, *held.responseDelay};
    if (!BaudRateForCode(backup.baudCode)) {
      Fail(exit_code::kRefused, "the axis holds the baud-rate code " +
                                    std::to_string(backup.baudCode) +
                                    ", which is not in the table: no backup written");
      return;
    }
    if (!platform_.writeFile(args_.file, BackupText(backup, args_.port, platform_.utcNow()))) {
      Fail(exit_code::kUsage, "the backup file " + ToUtf8(args_.file) + " cannot be written");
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

  void Record(const Change& c, const std::string& readBack, const std::string& outcome) {
    JsonObject change;
    change.Add("setting", c.setting).AddRaw("old", c.oldValue).AddRaw("new", c.newValue);
    change.AddRaw("readBack", readBack).Add("outcome", outcome);
    changes_.push_back(change.Text());
    Say(std::string(c.setting) + " of axis " + AxisText(c.axis) + ": " + c.oldValue + " -> " +
        c.newValue + ", read back " + readBack + ": " + outcome);
    if (!args_.logFile.empty()) {
      JsonObject line;
      line.Add("time", platform_.utcNow()).Add("port", args_.port).Add("axis", AxisText(c.axis));
      line.Add("setting", c.setting).AddRaw("old", c.oldValue).AddRaw("new", c.newValue);
      line.AddRaw("readBack", readBack).Add("outcome", outcome);
      if (!platform_.appendLog(line.Text())) {
        Fail(exit_code::kUsage, "the log " + ToUtf8(args_.logFile) + " could not be written");
      }
    }
  }

  // A refused step or a failed read-back ends the command; so does a value the axis did not
  // keep. Every way the change ends is recorded.
  bool Conclude(const Change& c, const ChangeResult& r, const char* writeFault,
                const char* storeFault, const std::string& readBack, bool kept,
                const std::string& notKept) {
    switch (r.step) {
      case ChangeStep::WriteRefused:
        Record(c, "null", std::string("refused ") + writeFault);
        return Fail(exit_code::kRefused, std::string(c.setting) + " was refused", writeFault);
      case ChangeStep::StoreRefused:
        Record(c, "null", std::string("refused ") + storeFault);
        return Fail(exit_code::kRefused,
                    "\"V5\" after the change of " + std::string(c.setting) + " was refused",
                    storeFault);
      case ChangeStep::ReadBackFailed:
        Record(c, "null", "read-back failed");
        return Fail(exit_code::kRefused,
                    "the read-back after the change of " + std::string(c.setting) + " failed");
      case ChangeStep::Done:
        Record(c, readBack, kept ? "verified" : "not kept");
        return kept || Fail(exit_code::kNotKept, notKept);
    }
    return false;
  }

  static std::string Number(const std::optional<int32_t>& value) {
    return value ? std::to_string(*value) : "null";
  }

  void Set(const AxisSteps& steps, const std::vector<int32_t>& axes, ReadBack held,
           const ConsoleArgs* overrides = nullptr) {
    const ConsoleArgs& want = overrides != nullptr ? *overrides : args_;
    int32_t axis = *args_.axis;
    if (want.newAxis) {
      if (axes.size() > 1) {
        Fail(exit_code::kSeveralAxes,
             std::to_string(axes.size()) + " axes answer: renumbering needs exactly one");
        return;
      }
      const Change c{*want.newAxis, "axis", JsonString(AxisText(axis)),
                     JsonString(AxisText(*want.newAxis))};
      steps.Renumber(axis, *want.newAxisDigit, *want.newAxis);
      axis = *want.newAxis;
      json_.Add("newAxis", AxisText(axis));
      const ChangeResult r = steps.StoreRenumbered(axis);
      const bool answers = r.step == ChangeStep::Done && steps.Query(axis);
      if (!Conclude(c, r, "#0201", "#0201", answers ? c.newValue : "null", answers,
                    "the axis does not answer under its new number " + AxisText(axis))) {
        return;
      }
      held = r.readBack;
    }
    if (want.baudCode) {
      const Change c{axis, "baudCode", Number(held.baudCode), Number(want.baudCode)};
      const ChangeResult r = steps.WriteStoreReadBack(axis, kAddressBaudCode, *want.baudCode);
      if (!Conclude(c, r, "#0213", "#0211", Number(r.readBack.baudCode),
                    BaudCodeKept(*want.baudCode, r.readBack),
                    "the baud rate " + BaudText(*want.baudCode) +
                        " was written but the axis holds " +
                        (r.readBack.baudCode ? BaudText(*r.readBack.baudCode) : "nothing"))) {
        return;
      }
      held = r.readBack;
    }
    if (want.delay) {
      const Change c{axis, "responseDelay", Number(held.responseDelay), Number(want.delay)};
      const ChangeResult r = steps.WriteStoreReadBack(axis, kAddressResponseDelay, *want.delay);
      if (!Conclude(c, r, "#0222", "#0221", Number(r.readBack.responseDelay),
                    ResponseDelayKept(*want.delay, r.readBack),
                    "the response delay " + std::to_string(*want.delay) +
                        " ms was written but the axis holds " + Number(r.readBack.responseDelay) +
                        " ms")) {
        return;
      }
      held = r.readBack;
    }
    json_.Add("baudCode", *held.baudCode).Add("responseDelay", *held.responseDelay);
  }

  const ConsoleArgs& args_;
  const ZvntApi* api_;
  EventPump& pump_;
  ConsolePlatform& platform_;
  ConsoleResult result_;
  JsonObject json_;
  std::string text_;
  std::vector<std::string> changes_;
  int exitCode_ = exit_code::kDone;
  std::string fault_;
  std::string error_;
};

}  // namespace

ConsoleResult RunConsoleCommand(const ConsoleArgs& args, const ZvntApi* api, EventPump& pump,
                                ConsolePlatform& platform) {
  const bool needsBus = args.verb != ConsoleVerb::Help && args.verb != ConsoleVerb::Ports;
  if (needsBus && api == nullptr) {
    return ConsoleFailure(args.json, exit_code::kLibrary, "the bus library is not loaded");
  }
  return Run(args, api, pump, platform).Execute();
}

ConsoleResult ConsoleFailure(bool json, int exitCode, const std::string& message) {
  ConsoleResult result;
  result.exitCode = exitCode;
  result.err = "quorvelc: " + message + "\n";
  if (json) {
    result.out = JsonObject()
                     .Add("exitCode", int32_t{exitCode})
                     .Add("ok", false)
                     .AddNull("fault")
                     .Add("error", message)
                     .Text() +
                 "\n";
  }
  return result;
}

std::string BackupText(const AxisBackup& backup, const std::string& port, const std::string& time) {
  JsonObject object;
  object.Add("format", kBackupFormat).Add("version", kBackupVersion);
  object.Add("axis", AxisText(backup.axis)).Add("baudCode", backup.baudCode);
  object.Add("responseDelay", backup.responseDelay);
  // For the reader only: restore takes the code above.
  if (const auto rate = BaudRateForCode(backup.baudCode)) {
    object.Add("baudRate", int64_t{*rate});
  }
  object.Add("port", port).Add("time", time);
  return object.Text() + "\n";
}

std::optional<AxisBackup> ParseBackup(std::string_view text, std::string& error) {
  const auto object = ParseFlatJson(text);
  if (!object) {
    error = "is not a settings file of quorvelc (not one flat JSON object)";
    return std::nullopt;
  }
  auto text_of = [&](const char* key) -> const std::string* {
    const auto it = object->find(key);
    return it == object->end() ? nullptr : std::get_if<std::string>(&it->second);
  };
  auto number_of = [&](const char* key) -> std::optional<int64_t> {
    const auto it = object->find(key);
    const int64_t* n = it == object->end() ? nullptr : std::get_if<int64_t>(&it->second);
    return n != nullptr ? std::optional(*n) : std::nullopt;
  };
  const std::string* format = text_of("format");
  if (format == nullptr || *format != kBackupFormat) {
    error = std::string("is not of the format \"") + kBackupFormat + "\"";
    return std::nullopt;
  }
  if (number_of("version") != kBackupVersion) {
    error = "is of a version this quorvelc does not read (it reads version " +
            std::to_string(kBackupVersion) + ")";
    return std::nullopt;
  }
  const std::string* axis = text_of("axis");
  const auto axisNumber = axis != nullptr && axis->size() == 1
                              ? HexDigitValue(static_cast<wchar_t>((*axis)[0]))
                              : std::nullopt;
  const auto code = number_of("baudCode");
  const auto delay = number_of("responseDelay");
  if (!axisNumber) {
    error = "has no axis number 0 to F";
    return std::nullopt;
  }
  if (!code || *code < INT32_MIN || *code > INT32_MAX ||
      !BaudRateForCode(static_cast<int32_t>(*code))) {
    error = "has no baud-rate code of the table";
    return std::nullopt;
  }
  if (!delay || *delay < INT32_MIN || *delay > INT32_MAX) {
    error = "has no response delay in the 32-bit range";
    return std::nullopt;
  }
  return AxisBackup{*axisNumber, static_cast<int32_t>(*code), static_cast<int32_t>(*delay)};
}

std::string ToUtf8(std::wstring_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = static_cast<uint32_t>(text[i]);
    // wchar_t is UTF-16 on Windows: join surrogate pairs, replace lone halves.
    if (sizeof(wchar_t) == 2 && c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() &&
        static_cast<uint32_t>(text[i + 1]) >= 0xDC00 &&
        static_cast<uint32_t>(text[i + 1]) <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<uint32_t>(text[++i]) - 0xDC00);
    } else if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace quorvel
