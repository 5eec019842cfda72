// The console companion's command line: one command, its options, checked before anything is
// sent to the bus.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/serial_ports.h"

namespace quorvel {

enum class ConsoleVerb { Help, Ports, Scan, Show, Set, Backup, Restore, Check, Ping, Version };

struct ConsoleArgs {
  ConsoleVerb verb = ConsoleVerb::Help;
  ComPort port;                      // COM1 … COM255; number 0 before --port
  std::optional<int32_t> axis;       // 0–15
  bool all = false;                  // every axis of the machine instead of one
  std::optional<int32_t> newAxis;    // 0–15
  std::optional<char> newAxisDigit;  // the new number's digit as typed
  std::optional<int32_t> baudCode;   // from the baud-rate table
  std::optional<int32_t> delay;      // milliseconds, any signed 32-bit value
  std::wstring file;
  std::wstring logFile;
  std::wstring traceFile;  // --trace: every library call appended to this file, for service
  std::string tag;  // UTF-8; the unit's serial number as typed or scanned, empty when not given
  bool json = false;
  uint32_t timeoutSeconds = 30;
  uint32_t count = 100;  // ping: queries to each axis, 1 to kMostPingCount
  std::optional<ConsoleVerb> helpTopic;  // for help: the command asked about, if one was
};

struct ConsoleParse {
  std::optional<ConsoleArgs> args;
  std::string error;    // for bad usage: what is wrong, in one line
  std::string command;  // the command word when it is one of quorvelc's, even on bad usage
  bool json = false;    // --json was among the words
  std::string tag;      // --tag's value when it is a tag, even on bad usage
};

inline constexpr size_t kMaxTagLength = 64;
inline constexpr uint32_t kMostPingCount = 100000;
// 1 to 64 characters, none of them a control character: what an operator types or a scanner
// sends as a unit's serial number.
std::optional<std::string> ParseTag(std::wstring_view text);

// `words` are the arguments after the program's name. Nothing is sent unless `args` is set.
ConsoleParse ParseConsoleArgs(const std::vector<std::wstring>& words);

// Every command, option and exit code; or, given a command, what it does and which options it
// takes.
std::string ConsoleHelp(std::optional<ConsoleVerb> topic = std::nullopt);
// The command's word: "scan", "set" …
const char* ConsoleVerbName(ConsoleVerb verb);

}  // namespace quorvel
