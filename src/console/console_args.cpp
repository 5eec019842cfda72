#include "console/console_args.h"

#include <array>
#include <string_view>

#include "console/exit_codes.h"
#include "console/json_text.h"
#include "axis/axis_text.h"
#include "axis/baud_table.h"

namespace quorvel {
namespace {

struct VerbName {
  const wchar_t* name;
  ConsoleVerb verb;
};

constexpr std::array<VerbName, 8> kVerbs = {{
    {L"ports", ConsoleVerb::Ports},
    {L"scan", ConsoleVerb::Scan},
    {L"show", ConsoleVerb::Show},
    {L"set", ConsoleVerb::Set},
    {L"backup", ConsoleVerb::Backup},
    {L"restore", ConsoleVerb::Restore},
    {L"help", ConsoleVerb::Help},
    {L"--help", ConsoleVerb::Help},
}};

// Printable ASCII for messages about what was typed; anything else shows as '?'.
std::string Printable(std::wstring_view text) {
  std::string out;
  for (wchar_t c : text.substr(0, 40)) {
    out += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
  }
  return text.size() > 40 ? out + "..." : out;
}

std::optional<uint32_t> ParseDecimal(std::wstring_view text, uint32_t max) {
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

// Which options each command takes, and which it needs.
struct Needs {
  bool port = false;
  bool axis = false;
  bool file = false;
};

Needs NeedsOf(ConsoleVerb verb) {
  switch (verb) {
    case ConsoleVerb::Help:
    case ConsoleVerb::Ports:
      return {};
    case ConsoleVerb::Scan:
      return {true, false, false};
    case ConsoleVerb::Show:
    case ConsoleVerb::Set:
      return {true, true, false};
    case ConsoleVerb::Backup:
    case ConsoleVerb::Restore:
      return {true, true, true};
  }
  return {};
}

}  // namespace

std::optional<std::string> ParseComPort(std::wstring_view text) {
  if (text.size() < 4 || text.size() > 6) {
    return std::nullopt;
  }
  for (size_t i = 0; i < 3; ++i) {
    if ((text[i] | 0x20) != L"com"[i]) {
      return std::nullopt;
    }
  }
  const auto number = ParseDecimal(text.substr(3), 255);
  if (!number || *number == 0 || text[3] == L'0') {
    return std::nullopt;
  }
  return "COM" + std::to_string(*number);
}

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
    i += pair ? 1 : 0;
    ++characters;
  }
  if (characters == 0 || characters > kMaxTagLength) {
    return std::nullopt;
  }
  return ToUtf8(text);
}

ConsoleParse ParseConsoleArgs(const std::vector<std::wstring>& words) {
  ConsoleParse parse;
  auto fail = [&parse](std::string message) {
    parse.args.reset();
    parse.error = std::move(message);
    return parse;
  };
  for (const std::wstring& word : words) {
    parse.json = parse.json || word == L"--json";
  }
  if (words.empty()) {
    return fail("no command given");
  }
  ConsoleArgs args;
  bool known = false;
  for (const VerbName& v : kVerbs) {
    if (words[0] == v.name) {
      args.verb = v.verb;
      parse.command = v.verb == ConsoleVerb::Help ? "help" : ToUtf8(v.name);
      known = true;
    }
  }
  if (!known) {
    return fail("unknown command \"" + Printable(words[0]) + "\"");
  }

  for (size_t i = 1; i < words.size(); ++i) {
    const std::wstring& option = words[i];
    if (option == L"--json") {
      args.json = true;
      continue;
    }
    if (option == L"--help") {
      args.verb = ConsoleVerb::Help;
      continue;
    }
    if (i + 1 >= words.size()) {
      return fail(option.rfind(L"--", 0) == 0 ? "option " + Printable(option) + " needs a value"
                                              : "unexpected \"" + Printable(option) + "\"");
    }
    const std::wstring& value = words[++i];
    if (option == L"--port") {
      const auto port = ParseComPort(value);
      if (!port) {
        return fail("port \"" + Printable(value) + "\" is not COM1 to COM255");
      }
      args.port = *port;
    } else if (option == L"--axis" || option == L"--new-axis") {
      const auto axis = value.size() == 1 ? HexDigitValue(value[0]) : std::nullopt;
      if (!axis) {
        return fail("axis \"" + Printable(value) + "\" is not one hexadecimal digit 0 to F");
      }
      if (option == L"--axis") {
        args.axis = *axis;
      } else {
        args.newAxis = *axis;
        args.newAxisDigit = static_cast<char>(value[0]);
      }
    } else if (option == L"--baud") {
      const BaudRow* row = BaudRowForRate(value);
      if (row == nullptr) {
        return fail("baud rate \"" + Printable(value) + "\" is not one of " + BaudRatesText());
      }
      args.baudCode = row->code;
    } else if (option == L"--delay") {
      args.delay = ParseResponseDelay(value);
      if (!args.delay || value.empty() || value.front() == L' ' || value.back() == L' ') {
        return fail("delay \"" + Printable(value) +
                    "\" is not a whole number of milliseconds from -2147483648 to 2147483647");
      }
    } else if (option == L"--file") {
      if (value.empty()) {
        return fail("--file needs a file name");
      }
      args.file = value;
    } else if (option == L"--log") {
      if (value.empty()) {
        return fail("--log needs a file name");
      }
      args.logFile = value;
    } else if (option == L"--trace") {
      if (value.empty()) {
        return fail("--trace needs a file name");
      }
      args.traceFile = value;
    } else if (option == L"--tag") {
      const auto tag = ParseTag(value);
      if (!tag) {
        return fail("tag \"" + Printable(value) + "\" is not 1 to " +
                    std::to_string(kMaxTagLength) + " characters without control characters");
      }
      args.tag = *tag;
    } else if (option == L"--timeout") {
      const auto seconds = ParseDecimal(value, 3600);
      if (!seconds || *seconds == 0) {
        return fail("timeout \"" + Printable(value) +
                    "\" is not a whole number of seconds, 1 to 3600");
      }
      args.timeoutSeconds = *seconds;
    } else {
      return fail("unknown option \"" + Printable(option) + "\"");
    }
  }
  if (args.verb == ConsoleVerb::Help) {
    parse.args = args;
    return parse;
  }
  const Needs needs = NeedsOf(args.verb);
  if (needs.port && args.port.empty()) {
    return fail("--port COMn is needed");
  }
  if (needs.axis && !args.axis) {
    return fail("--axis X is needed");
  }
  if (needs.file && args.file.empty()) {
    return fail("--file F is needed");
  }
  const bool changes = args.newAxis || args.baudCode || args.delay;
  if (args.verb == ConsoleVerb::Set && !changes) {
    return fail("set needs --new-axis, --baud or --delay");
  }
  if (args.verb != ConsoleVerb::Set && changes) {
    return fail("--new-axis, --baud and --delay belong to set");
  }
  if (!needs.port && !args.port.empty()) {
    return fail("this command takes no --port");
  }
  if (!needs.axis && args.axis) {
    return fail("this command takes no --axis");
  }
  if (!needs.file && !args.file.empty()) {
    return fail("this command takes no --file");
  }
  parse.args = args;
  return parse;
}

std::string ConsoleHelp() {
  return R"(quorvelc: set up Zarvi-NET axes from scripts, through ZVNTCOM.DLL.

  quorvelc ports                                 serial ports present, with names
  quorvelc scan    --port COMn                   the axes that answer
  quorvelc show    --port COMn --axis X          axis X's baud rate (and code) and response delay
  quorvelc set     --port COMn --axis X [--new-axis Y] [--baud BPS] [--delay MS]
  quorvelc backup  --port COMn --axis X --file F the axis's settings to a file
  quorvelc restore --port COMn --axis X --file F baud code and delay from that file, verified

options:
  --json       one JSON object on standard output
  --log F      append one JSON line per change made to F
  --timeout S  the bus search's bound in seconds (default 30)
  --tag TEXT   the unit's serial number (1 to 64 characters), put into the JSON and the log
  --trace F    append every call to the bus library to F, for service

set changes the number first (only when exactly one axis answers), then the baud rate, then the
delay; each is stored with "V5", read back and verified; it stops at the first failure.
Baud rates: )" + BaudRatesText() + R"(.

exit codes:
)" + ExitCodeHelp();
}

}  // namespace quorvel
