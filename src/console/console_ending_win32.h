// How quorvelc ends, whatever happens: exactly one result printed (one JSON object with
// --json), an exit code from its table, and never a dialog that waits for a click at a station.
// Besides the command's own course, it ends on a crash inside the bus library or in its own
// code, and on Ctrl+C, Ctrl+Break or the console being closed.
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "console/commissioning.h"
#include "platform/unique_handle_win32.h"

namespace quorvel {

class ConsoleEnding {
 public:
  // Takes the process's error handling: no system error boxes, the console's control events.
  ConsoleEnding();
  ~ConsoleEnding();
  ConsoleEnding(const ConsoleEnding&) = delete;
  ConsoleEnding& operator=(const ConsoleEnding&) = delete;

  // What to print when the command is ended from outside its course: code, message, and the
  // outcome to give a change that was in progress.
  using EndNow = std::function<ConsoleResult(int, const std::string&, const std::string&)>;
  void SetEndNow(EndNow endNow);

  bool StopRequested() const { return stop_.load(); }

  // Prints the result and gives its code, once: whoever ends first is the one heard. A caller
  // that comes second waits for the first to end the process.
  int Emit(const ConsoleResult& result);
  // Ends the process the ordinary way (files flushed, the library's own shutdown run) with this
  // code, and with the handlers still in place until the very end: a control event that comes
  // after the result is out (Ctrl+C pressed twice, or one key that the console delivers twice)
  // is answered here, not by the system, which would end the process with a code of its own
  // (0 under Wine: success to a script).
  [[noreturn]] void Exit(int code);
  // Ends the process from outside the command's course.
  [[noreturn]] void EndFromOutside(int exitCode, const std::string& message,
                                   const std::string& outcome);
  // The answer of such an ending, without ending: printed (the change in progress logged) unless
  // an answer is already going out, which is then waited for. Returns the code that went out.
  int AnswerFromOutside(int exitCode, const std::string& message, const std::string& outcome);

  // For the handlers, which take no context.
  static ConsoleEnding* Active();

  void OnStopRequest() { stop_.store(true); }
  bool WaitUntilEmitted(unsigned long timeoutMs) const;
  // Ends the process with the code of the result that went out: the system's own ending (after
  // the console's close was handled, say) must not give a script another code than it read.
  [[noreturn]] void EndAsEmitted() const;

 private:
  std::atomic<bool> stop_{false};
  std::atomic<bool> claimed_{false};
  std::atomic<int> emittedCode_{0};
  UniqueHandle emitted_;  // an event, set once the result is out
  EndNow endNow_;
};

// Whole UTF-8 text to standard output or error: wide on a console, bytes into a pipe or file.
void WriteStd(unsigned long which, const std::string& utf8);

}  // namespace quorvel
