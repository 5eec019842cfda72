// The console companion's commands over the bus library: each opens the bus with the same
// bounded search as the window, does its work, verifies it and closes the bus.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bus/kel_wrapper.h"
#include "platform/serial_ports.h"
#include "bus/zvnt_api.h"
#include "console/console_args.h"
#include "console/exit_codes.h"
#include "console/file_options.h"
#include "console/json_text.h"
#include "console/ping_figures.h"
#include "console/settings_file.h"

namespace quorvel {

enum class LogWrite {
  Written,
  NotWritten,  // not at all, or not all of it
  NotLocked,   // the lock the stations share could not be taken: nothing was written
};

// What the commands need from the system besides the bus.
struct ConsolePlatform {
  SerialPortList* ports = nullptr;
  // Whole files, as bytes; false when the file cannot be read or written.
  std::function<bool(const std::wstring& path, std::string& bytes)> readFile;
  std::function<bool(const std::wstring& path, const std::string& bytes)> writeFile;
  // Whether two names of files stand for one file (by another name too).
  SameFileTest sameFile;
  // Opens the change log for appending (created when missing); false when it cannot be.
  std::function<bool(const std::wstring& path)> openLog;
  // One line, appended whole and flushed at once, under the lock the stations share.
  std::function<LogWrite(const std::string& line)> appendLog;
  // Opens the trace asked for with --trace: only once every argument and input file has been
  // checked, as every file the command writes.
  std::function<void()> startTrace;
  // "2026-12-13T03:55:00Z"
  std::function<std::string()> utcNow;
  // Whether the operator asked the command to stop (Ctrl+C, Ctrl+Break, the console closed).
  std::function<bool()> stopRequested;
  // The computer's name (UTF-8), in every JSON object and log line.
  std::string host;
  // Whether the trace asked for with --trace could not be written, or not all of it.
  std::function<bool()> traceNotWritten;
  // What ping times each query with; none: the event pump's microseconds.
  TickClock* clock = nullptr;
};

struct ConsoleResult {
  int exitCode = exit_code::kDone;
  std::string out;  // for standard output (UTF-8)
  std::string err;  // for standard error (UTF-8)
};

// One command's run. `api` may be null for commands that need no bus ("ports", "help").
class ConsoleCommand {
 public:
  ConsoleCommand(const ConsoleArgs& args, const ZvntApi* api, EventPump& pump,
                 ConsolePlatform& platform);
  ~ConsoleCommand();
  ConsoleCommand(const ConsoleCommand&) = delete;
  ConsoleCommand& operator=(const ConsoleCommand&) = delete;

  ConsoleResult Execute();
  // The command ended from outside its course (a crash, an interruption that cannot wait for
  // the next step): the changes made so far, the one in progress with `outcome`, this code.
  ConsoleResult EndNow(int exitCode, const std::string& message, const std::string& outcome);

 private:
  class Run;
  std::unique_ptr<Run> run_;
};

ConsoleResult RunConsoleCommand(const ConsoleArgs& args, const ZvntApi* api, EventPump& pump,
                                ConsolePlatform& platform);

// What `--json` prints when the command never ran: the command line is wrong (`command` empty
// when the command word itself is unknown), or the library is missing. `tag` as read, if it was.
ConsoleResult ConsoleFailure(bool json, int exitCode, const std::string& message,
                             const std::string& command, const std::string& host,
                             const std::string& tag);

}  // namespace quorvel
