#include "console/console_args.h"

#include <array>
#include <string_view>

#include "windows/axis_text.h"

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

constexpr std::array<int32_t, 8> kBaudRates = {9600,  19200, 38400, 76800,
                                               14400, 28800, 57600, 115200};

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

std::optional<int32_t> BaudCodeForRate(std::wstring_view text) {
  if (text.size() > 3) {
    const std::wstring_view tail = text.substr(text.size() - 3);
    if ((tail[0] | 0x20) == L'b' && (tail[1] | 0x20) == L'p' && (tail[2] | 0x20) == L's') {
      text.remove_suffix(3);
    }
  }
  const auto rate = ParseDecimal(text, 1000000);
  for (size_t i = 0; rate && i < kBaudRates.size(); ++i) {
    if (static_cast<int32_t>(*rate) == kBaudRates[i]) {
      return kBaudTable[i].code;
    }
  }
  return std::nullopt;
}

std::optional<int32_t> BaudRateForCode(int32_t code) {
  for (size_t i = 0; i < kBaudTable.size(); ++i) {
    if (kBaudTable[i].code == code) {
      return kBaudRates[i];
    }
  }
  return std::nullopt;
}

ConsoleParse ParseConsoleArgs(const std::vector<std::wstring>& words) {
  ConsoleParse parse;
  auto fail = [&parse](std::string message) {
    parse.args.reset();
    parse.error = std::move(message);
    return parse;
  };
  if (words.empty()) {
    return fail("no command given");
  }
  ConsoleArgs args;
  bool known = false;
  for (const VerbName& v : kVerbs) {
    if (words[0] == v.name) {
      args.verb = v.verb;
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
      args.baudCode = BaudCodeForRate(value);
      if (!args.baudCode) {
        return fail("baud rate \"" + Printable(value) +
                    "\" is not one of 9600 19200 38400 76800 14400 28800 57600 115200");
      }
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

set changes the number first (only when exactly one axis answers), then the baud rate, then the
delay; each is stored with "V5", read back and verified; it stops at the first failure.
Baud rates: 9600 19200 38400 76800 14400 28800 57600 115200.

exit codes:
  0  done
  1  bad usage (nothing was sent)
  2  the bus library or one of its functions is missing
  3  no connection on the port, or the search's bound was reached
  4  the axis does not answer (scan: no axis answers)
  5  refused by the library (the fault code, e.g. #0213, is in the output)
  6  verification failed: the axis did not keep the value
  7  renumbering refused: more than one axis answers
)";
}

}  // namespace quorvel
