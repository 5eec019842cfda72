// The stand-in library's call log, as its config's "log FILE" asks for it: a line per call,
// `EXPORT ARGUMENTS -> RESULT NOTES`, the set-up's polls only when they change, and the
// simulator's remarks after a '#'. Every test reads it through this.
#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "test_support.h"

namespace quorvel::test {

class CallLog {
 public:
  explicit CallLog(std::wstring path) : path_(std::move(path)) {}

  // Every line as written, polls and notes included; the remarks left out.
  std::vector<std::string> Lines() const;
  // The lines that start with `start`, such as every call of one export.
  std::vector<std::string> LinesStartingWith(const std::string& start) const;
  // The calls in order, without the set-up's polls and without the notes after the result.
  std::vector<std::string> Calls() const;
  // The same without their results: `EXPORT ARGUMENTS`.
  std::vector<std::string> CallsWithoutResults() const;
  // The calls from the first one that starts with `from`.
  std::vector<std::string> CallsFrom(const std::string& from) const;
  // The same, once there are at least `count` of them (or at the time-out).
  std::vector<std::string> WaitForCalls(const std::string& from, size_t count) const;
  // True once a line starts with `start`: the library has been asked for that call.
  bool WaitForLine(const std::string& start, DWORD timeoutMs = kUiTimeoutMs) const;
  std::string LastCall() const;

 private:
  std::wstring path_;
};

}  // namespace quorvel::test
