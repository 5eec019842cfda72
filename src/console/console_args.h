// The console companion's command line: one command, its options, checked before anything is
// sent to the bus.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvel {

enum class ConsoleVerb { Help, Ports, Scan, Show, Set, Backup, Restore };

struct ConsoleArgs {
  ConsoleVerb verb = ConsoleVerb::Help;
  std::string port;                  // "COM1" … "COM255"
  std::optional<int32_t> axis;       // 0–15
  std::optional<int32_t> newAxis;    // 0–15
  std::optional<char> newAxisDigit;  // the new number's digit as typed
  std::optional<int32_t> baudCode;   // from the baud-rate table
  std::optional<int32_t> delay;      // milliseconds, any signed 32-bit value
  std::wstring file;
  std::wstring logFile;
  bool json = false;
  uint32_t timeoutSeconds = 30;
};

struct ConsoleParse {
  std::optional<ConsoleArgs> args;
  std::string error;  // for bad usage: what is wrong, in one line
};

// `words` are the arguments after the program's name.
ConsoleParse ParseConsoleArgs(const std::vector<std::wstring>& words);

// "COM1" … "COM255", in either case, without leading zeros; the canonical upper-case form.
std::optional<std::string> ParseComPort(std::wstring_view text);
// "57600" (or "57600bps"): the code of that baud rate in the table.
std::optional<int32_t> BaudCodeForRate(std::wstring_view text);
// 57600 for the code 19; nullopt for a code not in the table.
std::optional<int32_t> BaudRateForCode(int32_t code);

std::string ConsoleHelp();

}  // namespace quorvel
