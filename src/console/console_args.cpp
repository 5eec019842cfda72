/*
 * Turns the words typed after quorvelc into a checked ConsoleArgs, or into one message saying what
 * is wrong with them, and builds the help texts from the same tables. ParseConsoleArgs finds the
 * command's row, wraps the remaining words in Words and lets ReadOptions run them through CLI11.
 * The library sees tokens in place of values, and each option's apply function gets the word back
 * as typed. What passes is then either turned into a help request or checked by MissingOrClashing
 * for what the command still needs. The JSON wish, the tag and the command's name are gathered
 * along the way, so that a failed parse still carries those already found.
 */
#include "console/console_args.h"

#include <algorithm>
#include <array>
#include <functional>
#include <string_view>

#include <CLI/CLI.hpp>

#include "axis/axis_text.h"
#include "axis/baud_table.h"
#include "console/exit_codes.h"
#include "console/json_text.h"
#include "platform/serial_ports.h"

namespace quorvel {
namespace {

// What each command is, which options it takes and which of them it needs. The parser, the
// help texts and the "takes no" messages all read these two tables.
enum Takes : unsigned {
  // One bit per command, so that an option's mask says at once who takes it. For example, kFiles
  // is 32 + 64 + 128 = 224 and kScan is 4; 224 & 4 is 0, so scan does not take --file.
  kHelp = 1u << 0,
  kPorts = 1u << 1,
  kScan = 1u << 2,
  kShow = 1u << 3,
  kSet = 1u << 4,
  kBackup = 1u << 5,
  kRestore = 1u << 6,
  kCheck = 1u << 7,
  kVersion = 1u << 8,
  kPing = 1u << 9,
  kFiles = kBackup | kRestore | kCheck,
  kAllOrOne = kFiles | kPing,  // --axis X or --all
  kOnBus = kScan | kShow | kSet | kFiles | kPing,
  kEvery = kHelp | kPorts | kOnBus | kVersion,
};

// One command. `bit` must be the single Takes bit of this command, since ReadOptions and
// CommandHelp test it against each option's mask; the three needs are enforced by
// MissingOrClashing after the options have been read.
struct CommandRow {
  const char* name;
  ConsoleVerb verb;
  Takes bit;
  const char* usage;  // after "quorvelc <name>"
  const char* what;
  bool needsPort;
  bool needsAxis;  // --axis X, or for the file commands --all instead
  bool needsFile;
};

// The order is the order of the general help, and help must stay last because RowOf falls back to
// the last row. The array's size must match the rows: one too many does not compile, but one too
// few leaves a row with a null name, which RowNamed would then compare.
constexpr std::array<CommandRow, 10> kCommands = {{
    {"ports", ConsoleVerb::Ports, kPorts, "", "serial ports present, with names", false, false,
     false},
    {"scan", ConsoleVerb::Scan, kScan, "--port COMn", "the axes that answer", true, false, false},
    {"show", ConsoleVerb::Show, kShow, "--port COMn --axis X",
     "axis X's baud rate (and code) and response delay", true, true, false},
    {"set", ConsoleVerb::Set, kSet, "--port COMn --axis X [--new-axis Y] [--baud BPS] [--delay MS]",
     "changes the axis's number, baud rate and response delay, each verified", true, true, false},
    {"backup", ConsoleVerb::Backup, kBackup, "--port COMn (--axis X | --all) --file F",
     "the settings of axis X, or of every axis that answers (a machine file), to a file", true,
     true, true},
    {"restore", ConsoleVerb::Restore, kRestore, "--port COMn (--axis X | --all) --file F",
     "baud code and delay from that file, verified; --all: each axis of the file, in number "
     "order",
     true, true, true},
    {"check", ConsoleVerb::Check, kCheck, "--port COMn (--axis X | --all) --file F",
     "compares what the axes hold with the file; writes nothing", true, true, true},
    {"ping", ConsoleVerb::Ping, kPing, "--port COMn (--axis X | --all) [--count N]",
     "a bus health check: \"Q1\" N times to each axis, one at a time; answered, refused and "
     "lost queries and the round trips",
     true, true, false},
    {"version", ConsoleVerb::Version, kVersion, "", "the version of quorvelc (also --version)",
     false, false, false},
    {"help", ConsoleVerb::Help, kHelp, "[COMMAND]", "this text, or one command's", false, false,
     false},
}};

const CommandRow& RowOf(ConsoleVerb verb) {
  for (const CommandRow& row : kCommands) {
    if (row.verb == verb) {
      return row;
    }
  }
  // Reached only for a verb without a row; the help row stands in, so that callers always get a
  // valid reference.
  return kCommands.back();
}

// Exact, case-sensitive match; null when no command has that name, which ParseConsoleArgs turns
// into its "unknown command" messages.
const CommandRow* RowNamed(std::string_view name) {
  for (const CommandRow& row : kCommands) {
    if (name == row.name) {
      return &row;
    }
  }
  return nullptr;
}

// Printable ASCII for messages about what was typed; anything else shows as '?'.
std::string Printable(std::wstring_view text) {
  std::string out;
  for (wchar_t c : text.substr(0, 40)) {
    // Counted in wchar_t units, so a character outside the Basic Multilingual Plane shows as two
    // '?' where wchar_t is 16 bits wide.
    out += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
  }
  // A text of 41 units gives its first 40 and "..."; one of exactly 40 is shown whole.
  return text.size() > 40 ? out + "..." : out;
}

// Digits only: a sign, a blank or an empty text gives nullopt, and so does a value above `max`.
// Zero passes, so callers that need at least 1 refuse it themselves.
std::optional<uint32_t> ParseDecimal(std::wstring_view text, uint32_t max) {
  // Ten digits are enough for any uint32_t and cannot overflow the 64-bit sum below: the largest
  // is 9999999999, which the comparison with `max` then refuses. Leading zeros count towards the
  // ten.
  if (text.empty() || text.size() > 10) {
    return std::nullopt;
  }
  uint64_t value = 0;
  for (wchar_t c : text) {
    if (c < L'0' || c > L'9') {
      return std::nullopt;
    }
    value = value * 10 + static_cast<uint64_t>(c - L'0');
  }
  return value <= max ? std::optional(static_cast<uint32_t>(value)) : std::nullopt;
}

// Checks one option's value and puts it into the arguments; the message when it is wrong.
using Apply = std::function<std::optional<std::string>(ConsoleArgs&, const std::wstring&)>;

// One option. A row has either both `valueName` and `apply` or neither: ReadOptions registers rows
// without a value name as flags and calls `apply` for the others, and calling an empty
// std::function throws.
struct OptionRow {
  const char* name;
  const char* valueName;  // null for a flag
  const char* help;
  unsigned takes;
  Apply apply;
};

// Shared by --axis and --new-axis. The length is checked before the digit, so "10" is refused
// rather than read as 1; `into` is left alone when the value is wrong.
std::optional<std::string> ApplyAxis(std::optional<int32_t>& into, const std::wstring& value) {
  const auto axis = value.size() == 1 ? HexDigitValue(value[0]) : std::nullopt;
  if (!axis) {
    return "axis \"" + Printable(value) + "\" is not one hexadecimal digit 0 to F";
  }
  into = *axis;
  return std::nullopt;
}

// Only an empty name is refused here, as "--file=" gives; whether the file can be opened is found
// out when the command runs.
std::optional<std::string> ApplyFileName(std::wstring& into, const char* option,
                                         const std::wstring& value) {
  if (value.empty()) {
    return std::string(option) + " needs a file name";
  }
  into = value;
  return std::nullopt;
}

// Built on the first call and never changed afterwards, so the row references captured in
// ReadOptions and the pointers from OptionNamed stay valid. The order of the rows is their order
// in the help texts.
const std::vector<OptionRow>& Options() {
  static const std::vector<OptionRow> options = {
      {"--port", "COMn", "the serial port the bus is on", kOnBus,
       [](ConsoleArgs& args, const std::wstring& value) -> std::optional<std::string> {
         const auto port = ComPort::FromName(value);
         if (!port) {
           return "port \"" + Printable(value) + "\" is not COM1 to COM255";
         }
         args.port = *port;
         return std::nullopt;
       }},
      {"--axis", "X", "the axis, one hexadecimal digit 0 to F", kShow | kSet | kAllOrOne,
       [](ConsoleArgs& args, const std::wstring& value) { return ApplyAxis(args.axis, value); }},
      {"--new-axis", "Y", "the axis's new number (only when it alone answers)", kSet,
       [](ConsoleArgs& args, const std::wstring& value) {
         // The digit is kept as typed beside its number, and only once ApplyAxis has accepted it,
         // which also guarantees that value[0] exists.
         auto error = ApplyAxis(args.newAxis, value);
         if (!error) {
           args.newAxisDigit = static_cast<char>(value[0]);
         }
         return error;
       }},
      {"--baud", "BPS", "the new baud rate", kSet,
       [](ConsoleArgs& args, const std::wstring& value) -> std::optional<std::string> {
         const BaudRow* row = BaudRowForRate(value);
         if (row == nullptr) {
           return "baud rate \"" + Printable(value) + "\" is not one of " + BaudRatesText();
         }
         // The table's code is stored, not the rate that was typed.
         args.baudCode = row->code;
         return std::nullopt;
       }},
      {"--delay", "MS", "the new response delay in milliseconds", kSet,
       [](ConsoleArgs& args, const std::wstring& value) -> std::optional<std::string> {
         args.delay = ParseResponseDelay(value);
         // An empty value and a blank at either end are refused here, whatever ParseResponseDelay
         // makes of them. args.delay may already be set by then, but the message makes
         // ParseConsoleArgs give no arguments at all.
         if (!args.delay || value.empty() || value.front() == L' ' || value.back() == L' ') {
           return "delay \"" + Printable(value) +
                  "\" is not a whole number of milliseconds from -2147483648 to 2147483647";
         }
         return std::nullopt;
       }},
      {"--file", "F", "the settings file: one axis's, or a machine's", kFiles,
       [](ConsoleArgs& args, const std::wstring& value) {
         return ApplyFileName(args.file, "--file", value);
       }},
      {"--log", "F",
       "append one JSON line per change tried, whatever its outcome (ping: per axis), to F",
       kOnBus,
       [](ConsoleArgs& args, const std::wstring& value) {
         return ApplyFileName(args.logFile, "--log", value);
       }},
      {"--trace", "F", "append every call to the bus library to F, for service", kEvery,
       [](ConsoleArgs& args, const std::wstring& value) {
         return ApplyFileName(args.traceFile, "--trace", value);
       }},
      {"--timeout", "S", "the bus search's bound in seconds (default 30)", kOnBus,
       [](ConsoleArgs& args, const std::wstring& value) -> std::optional<std::string> {
         const auto seconds = ParseDecimal(value, 3600);
         // ParseDecimal bounds the value from above only, so zero is turned away here: "3600"
         // passes, "0" and "3601" do not.
         if (!seconds || *seconds == 0) {
           return "timeout \"" + Printable(value) +
                  "\" is not a whole number of seconds, 1 to 3600";
         }
         args.timeoutSeconds = *seconds;
         return std::nullopt;
       }},
      {"--count", "N", "ping: queries to each axis, 1 to 100000 (default 100)", kPing,
       [](ConsoleArgs& args, const std::wstring& value) -> std::optional<std::string> {
         const auto count = ParseDecimal(value, kMostPingCount);
         if (!count || *count == 0) {
           return "count \"" + Printable(value) + "\" is not a whole number from 1 to " +
                  std::to_string(kMostPingCount);
         }
         args.count = *count;
         return std::nullopt;
       }},
      {"--tag", "TEXT",
       "the unit's serial number (1 to 64 characters), put into the JSON and the log", kEvery,
       [](ConsoleArgs& args, const std::wstring& value) -> std::optional<std::string> {
         const auto tag = ParseTag(value);
         if (!tag) {
           return "tag \"" + Printable(value) + "\" is not 1 to " +
                  std::to_string(kMaxTagLength) + " characters without control characters";
         }
         args.tag = *tag;
         return std::nullopt;
       }},
      {"--all", nullptr, "every axis that answers, or that the file holds", kAllOrOne, nullptr},
      {"--json", nullptr, "one JSON object on standard output", kEvery, nullptr},
      {"--help", nullptr, "what the command does and takes", kEvery, nullptr},
  };
  return options;
}

const OptionRow* OptionNamed(std::string_view name) {
  for (const OptionRow& row : Options()) {
    if (name == row.name) {
      return &row;
    }
  }
  return nullptr;
}

// Finds text that is not valid UTF-16 or UTF-32. With 16-bit wchar_t, D83D followed by DE00 is a
// pair and passes, while D83D at the end, or DE00 with no high surrogate before it, is alone.
bool HasLoneSurrogate(std::wstring_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<uint32_t>(text[i]);
    if (c < 0xD800 || c > 0xDFFF) {
      continue;
    }
    // In UTF-32 every surrogate is alone; in UTF-16 only a high one followed by a low one pairs.
    const bool pair = sizeof(wchar_t) == 2 && c <= 0xDBFF && i + 1 < text.size() &&
                      static_cast<uint32_t>(text[i + 1]) >= 0xDC00 &&
                      static_cast<uint32_t>(text[i + 1]) <= 0xDFFF;
    if (!pair) {
      return true;
    }
    // Steps over the low half of the pair, which would otherwise be taken for a lone one on the
    // next turn.
    ++i;
  }
  return false;
}

// The parser sees the words as the command line library needs them: option names as they are,
// every other word as a token that stands for the word as typed, so that values reach the
// checks exactly as typed (any text, in any script) and never as a number the library guessed.
class Words {
 public:
  // "--name=value" is the same as "--name value", except that the value after the equals sign
  // is a value whatever it looks like: "--tag=-A1" is the tag "-A1".
  explicit Words(const std::vector<std::wstring>& words) {
    for (const std::wstring& word : words) {
      // The first equals sign splits, so "--tag=a=b" is the option --tag with the value "a=b".
      // Words that do not begin with two dashes stay whole.
      const size_t equals = word.find(L'=');
      if (word.rfind(L"--", 0) == 0 && equals != std::wstring::npos) {
        Add(word.substr(0, equals), false);
        Add(word.substr(equals + 1), true);
      } else {
        Add(word, false);
      }
    }
  }

  // A dash followed by a digit is a value, so "--delay -5" works without an equals sign. A dash
  // alone is a value too, while "-A1" looks like an option.
  static bool LooksLikeOption(std::wstring_view word) {
    return word.size() > 1 && word[0] == L'-' && !(word[1] >= L'0' && word[1] <= L'9');
  }

  // In the reversed order the library reads them in.
  std::vector<std::string> ForParser() const {
    std::vector<std::string> out;
    for (size_t i = words_.size(); i-- > 0;) {
      // "--port COM3" becomes the marker with "1", then "--port". The marker keeps a value from
      // starting with a dash, and an empty value still yields a token the library can hand back.
      out.push_back(IsOption(i) ? ToUtf8(words_[i]) : std::string(1, kToken) + std::to_string(i));
    }
    return out;
  }

  // The value the last `name` was given, as typed; none when it was given none.
  std::optional<std::wstring> LastValueOf(std::wstring_view name) const {
    // Reads the words without the library, so it works on a command line that would not parse.
    // "--tag A --tag B" gives B, as the parser's TakeLast does; "--tag A --tag --json" gives A,
    // because the second --tag has no value.
    std::optional<std::wstring> value;
    for (size_t i = 0; i + 1 < words_.size(); ++i) {
      if (IsOption(i) && words_[i] == name && !IsOption(i + 1)) {
        value = words_[i + 1];
      }
    }
    return value;
  }

  // The way back from what the library returns to the word as typed. The reference points into
  // this object, or to a static empty string when nothing matches, so it must not outlive the
  // Words.
  const std::wstring& Typed(const std::string& parsed) const {
    static const std::wstring none;
    if (!parsed.empty() && parsed[0] == kToken) {
      size_t index = 0;
      for (char c : parsed.substr(1)) {
        // Stopping once the index has passed the number of words keeps a long run of digits from
        // overflowing it.
        if (c < '0' || c > '9' || index > words_.size()) {
          return none;
        }
        index = index * 10 + static_cast<size_t>(c - '0');
      }
      return index < words_.size() ? words_[index] : none;
    }
    // Not a token, so it went to the library as an option name in UTF-8; the first word with the
    // same UTF-8 form is the one meant.
    for (const std::wstring& word : words_) {
      if (ToUtf8(word) == parsed) {
        return word;
      }
    }
    return none;
  }

  const std::vector<std::wstring>& All() const { return words_; }

 private:
  void Add(std::wstring word, bool value) {
    words_.push_back(std::move(word));
    values_.push_back(value);
  }
  // Both ForParser and LastValueOf ask here, so they agree on what is an option; the mark from an
  // equals sign outranks the look of the word.
  bool IsOption(size_t i) const { return !values_[i] && LooksLikeOption(words_[i]); }

  static constexpr char kToken = '\x01';
  // Runs parallel to values_; Add is the one place that grows them, both together, and the
  // positions are the numbers in the tokens, so words must not be reordered or removed.
  std::vector<std::wstring> words_;
  std::vector<bool> values_;  // after an equals sign: a value whatever it looks like
};

std::string UsageLine(const CommandRow& row) {
  std::string line = std::string("quorvelc ") + row.name;
  if (*row.usage != '\0') {
    line += std::string(" ") + row.usage;
  }
  return line;
}

std::string OptionLine(const OptionRow& option) {
  std::string left = std::string("  ") + option.name;
  if (option.valueName != nullptr) {
    left += std::string(" ") + option.valueName;
  }
  // Help starts at column 17, or two blanks after a longer left side. "  --port COMn" has 13
  // characters and is padded by 4; a left side of more than 15 would push its help out of line.
  left.resize(std::max<size_t>(left.size() + 2, 17), ' ');
  return left + option.help + "\n";
}

// The usage line and description come from the row, and the options are those whose mask has the
// command's bit, so a new option shows up here without further work. Only set and ping add a
// paragraph of their own.
std::string CommandHelp(const CommandRow& row) {
  std::string text = UsageLine(row) + "\n\n  " + row.what + ".\n";
  if (row.verb == ConsoleVerb::Set) {
    text += "\n  The number is changed first (only when exactly one axis answers), then the baud\n"
            "  rate, then the delay; each is stored with \"V5\", read back and verified; it stops\n"
            "  at the first failure. Baud rates: " +
            BaudRatesText() + ".\n";
  }
  if (row.verb == ConsoleVerb::Ping) {
    text += "\n  Each call is timed around the library with the performance counter; the round\n"
            "  trips are those of the answered queries. It ends with 0 when every query was\n"
            "  answered, 14 when some were not (the bus is flaky), 4 when an axis answered none.\n";
  }
  text += "\noptions:\n";
  for (const OptionRow& option : Options()) {
    if ((option.takes & row.bit) != 0) {
      text += OptionLine(option);
    }
  }
  return text + "\nquorvelc --help lists every command and the exit codes.\n";
}

}  // namespace

const char* ConsoleVerbName(ConsoleVerb verb) { return RowOf(verb).name; }

// Gives the tag as UTF-8, or nullopt when it is empty, too long or holds a character that is
// refused. Blanks are allowed, also at the ends.
std::optional<std::string> ParseTag(std::wstring_view text) {
  size_t characters = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<uint32_t>(text[i]);
    const bool high = c >= 0xD800 && c <= 0xDBFF;
    const bool pair = high && i + 1 < text.size() &&
                      static_cast<uint32_t>(text[i + 1]) >= 0xDC00 &&
                      static_cast<uint32_t>(text[i + 1]) <= 0xDFFF;
    // Control characters would break a log line or a console; a lone surrogate is no character.
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0xD800 && c <= 0xDFFF && !pair) ||
        c == 0xFFFE || c == 0xFFFF || c == 0x2028 || c == 0x2029) {
      return std::nullopt;
    }
    // A surrogate pair counts as one character: with 16-bit wchar_t, "A" and one such pair are
    // three units but two characters towards kMaxTagLength.
    i += pair ? 1 : 0;
    ++characters;
  }
  if (characters == 0 || characters > kMaxTagLength) {
    return std::nullopt;
  }
  return ToUtf8(text);
}

namespace {

// The row of the command word; --help and --version stand for their commands.
const CommandRow* CommandOf(const std::wstring& word) {
  // Only as the first word; later among the words, --help is read as a flag by ReadOptions and
  // --version is no option at all.
  if (word == L"--help" || word == L"--version") {
    return RowNamed(word == L"--help" ? "help" : "version");
  }
  return RowNamed(ToUtf8(word));
}

// The options `command` takes, read into `args` (and a help flag or topic); what is wrong with
// the words, or nullopt.
std::optional<std::string> ReadOptions(const CommandRow& command, const Words& words,
                                       ConsoleArgs& args, bool& help, std::string& topic) {
  std::string firstError;
  CLI::App app;
  // Called without a name this removes CLI11's own help flag, so that --help can be registered
  // below like the other flags instead of ending the parse with the library's text.
  app.set_help_flag();
  // Words the library cannot place are collected instead of thrown, so that the messages at the
  // end can tell a stray word from an option of another command.
  app.allow_extras();
  for (const OptionRow& row : Options()) {
    // An option the command does not take is not registered and therefore ends up among the
    // extras.
    if ((row.takes & command.bit) == 0) {
      continue;
    }
    if (row.valueName == nullptr) {
      const std::string_view name = row.name;
      // Any flag other than --json and --all lands in `help`, so a new flag needs its own branch
      // here.
      bool& flag = name == "--json" ? args.json : name == "--all" ? args.all : help;
      app.add_flag(row.name, flag)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
      continue;
    }
    // The library calls this during parse, so everything captured by reference must live until
    // then. With TakeLast a repeated option hands over only its last value, and an earlier wrong
    // one is not checked.
    app.add_option_function<std::string>(
           row.name,
           [&row, &args, &words, &firstError](const std::string& value) {
             auto error = row.apply(args, words.Typed(value));
             // The callback has no result to return, so the first message is kept here and
             // returned after the parse; later ones are dropped.
             if (error && firstError.empty()) {
               firstError = *error;
             }
           })
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  }
  if (command.verb == ConsoleVerb::Help) {
    // What arrives in `topic` is a token, not the word, so the caller must pass it through
    // Words::Typed.
    app.add_option("topic", topic);
  }

  try {
    std::vector<std::string> forParser = words.ForParser();
    app.parse(forParser);
  } catch (const CLI::ArgumentMismatch& e) {
    const std::string what = e.what();
    return "option " + what.substr(0, what.find(':')) + " needs a value";
  } catch (const CLI::ParseError& e) {
    return e.what();
  }
  if (!firstError.empty()) {
    return firstError;
  }
  // Only the first leftover is reported. In "scan --file F" both words are left over, and the
  // message is "scan takes no --file".
  const std::vector<std::string> extras = app.remaining();
  if (!extras.empty()) {
    const std::wstring& extra = words.Typed(extras.front());
    const std::string name = ToUtf8(extra);
    if (!Words::LooksLikeOption(extra)) {
      return "unexpected \"" + Printable(extra) + "\"";
    }
    if (OptionNamed(name) == nullptr) {
      return "unknown option \"" + Printable(extra) + "\"";
    }
    // When the command is set these three are registered and never left over, so the message is
    // only seen with other commands.
    if (std::string_view(name) == "--new-axis" || name == "--baud" || name == "--delay") {
      return "--new-axis, --baud and --delay belong to set";
    }
    return std::string(command.name) + " takes no " + name;
  }
  return std::nullopt;
}

// What `command` needs and did not get, or options that do not go together; nullopt when none.
std::optional<std::string> MissingOrClashing(const CommandRow& command, const ConsoleArgs& args) {
  // Port number 0 stands for no port given. The checks run in a fixed order and the first that
  // fails is reported, so a bare "set" asks for the port before the axis.
  if (command.needsPort && args.port.number == 0) {
    return "--port COMn is needed";
  }
  const bool allOrOne = (command.bit & kAllOrOne) != 0;
  if (allOrOne && args.all && args.axis) {
    return "--axis and --all do not go together";
  }
  // args.all can stand in for the axis without a test of the command: show and set do not register
  // --all, so it cannot be true for them.
  if (command.needsAxis && !args.axis && !args.all) {
    return allOrOne ? "--axis X or --all is needed" : "--axis X is needed";
  }
  if (command.needsFile && args.file.empty()) {
    return "--file F is needed";
  }
  if (args.verb == ConsoleVerb::Set && !args.newAxis && !args.baudCode && !args.delay) {
    return "set needs --new-axis, --baud or --delay";
  }
  return std::nullopt;
}

}  // namespace

ConsoleParse ParseConsoleArgs(const std::vector<std::wstring>& typed) {
  ConsoleParse parse;
  // Returns a copy of `parse` with no arguments; json, tag and command keep whatever was found
  // before the failure.
  auto fail = [&parse](std::string message) {
    parse.args.reset();
    parse.error = std::move(message);
    return parse;
  };
  // Looked for in the raw words, before anything can fail, so that even "no such command" can be
  // answered as JSON when it was asked for.
  for (const std::wstring& word : typed) {
    parse.json = parse.json || word == L"--json";
  }
  if (typed.empty()) {
    return fail("no command given");
  }
  // Read first: an answer to a command line that is wrong elsewhere still names the unit.
  if (const auto tag = Words({typed.begin() + 1, typed.end()}).LastValueOf(L"--tag")) {
    // An invalid tag becomes empty here without a message; if the parse gets that far, the
    // option's own check reports it.
    parse.tag = ParseTag(*tag).value_or("");
  }
  const CommandRow* command = CommandOf(typed[0]);
  if (command == nullptr) {
    return fail("unknown command \"" + Printable(typed[0]) + "\"");
  }
  parse.command = command->name;
  // Checked once the command's name is recorded, and before the words are converted to UTF-8 for
  // the parser. The command word itself is included.
  for (const std::wstring& word : typed) {
    if (HasLoneSurrogate(word)) {
      return fail("\"" + Printable(word) + "\" is not valid text");
    }
  }

  const Words words({typed.begin() + 1, typed.end()});
  ConsoleArgs args;
  args.verb = command->verb;
  bool help = command->verb == ConsoleVerb::Help;
  std::string topic;
  if (auto error = ReadOptions(*command, words, args, help, topic)) {
    return fail(std::move(*error));
  }

  // Comes before MissingOrClashing, so "set --help" needs no port or axis. Wrong options or values
  // beside --help are still reported, because ReadOptions has already run.
  if (help || command->verb == ConsoleVerb::Help) {
    if (!topic.empty()) {
      const CommandRow* about = RowNamed(ToUtf8(words.Typed(topic)));
      if (about == nullptr) {
        return fail("unknown command \"" + Printable(words.Typed(topic)) + "\"");
      }
      // "help set" and "set --help" both give the topic Set; plain "help" leaves it unset and gets
      // the general text.
      args.helpTopic = about->verb;
    } else if (command->verb != ConsoleVerb::Help) {
      args.helpTopic = command->verb;
    }
    args.verb = ConsoleVerb::Help;
    parse.args = args;
    return parse;
  }
  // From here on the tag is the one the parser accepted, in place of the early reading.
  parse.tag = args.tag;
  if (auto error = MissingOrClashing(*command, args)) {
    return fail(std::move(*error));
  }
  parse.args = args;
  return parse;
}

std::string ConsoleHelp(std::optional<ConsoleVerb> topic) {
  // "help help" has no page of its own and gets the general text, as no topic does.
  if (topic && *topic != ConsoleVerb::Help) {
    return CommandHelp(RowOf(*topic));
  }
  std::string text = "quorvelc: set up Zarvi-NET axes from scripts, through ZVNTCOM.DLL.\n\n";
  for (const CommandRow& row : kCommands) {
    text += "  " + UsageLine(row) + "\n      " + row.what + "\n";
  }
  text += "\noptions:\n";
  for (const OptionRow& option : Options()) {
    text += OptionLine(option);
  }
  text += "\nBaud rates: " + BaudRatesText() + ".\n";
  text += "quorvelc COMMAND --help tells what one command does and takes.\n";
  return text + "\nexit codes:\n" + ExitCodeHelp();
}

}  // namespace quorvel
