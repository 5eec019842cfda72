// quorvelc.exe run from a test folder, its exit code and what it wrote.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "console/json_text.h"
#include "test_support.h"

namespace quorvel::test {

struct ConsoleRun {
  DWORD exitCode = STILL_ACTIVE;
  std::string out;
  std::string err;
};

struct ConsoleOptions {
  // Added to the environment, e.g. L"PORT=COM12".
  std::vector<std::wstring> environment;
  // A console of its own, where a test can press Ctrl+C.
  bool ownConsole = false;
  // Runs once the process has started, with its id.
  std::function<void(DWORD processId)> whileRunning;
};

// Runs a quorvelc.exe with `folder` as its current folder, which also takes its output files.
class ConsoleRunner {
 public:
  // The quorvelc.exe copied into `folder`.
  explicit ConsoleRunner(const TempFolder& folder)
      : ConsoleRunner(folder, folder.File(L"quorvelc.exe")) {}
  // One that lives elsewhere, such as an installed copy.
  ConsoleRunner(const TempFolder& folder, std::wstring program)
      : folder_(folder), program_(std::move(program)) {}
  // The program with these arguments; at most a minute (scaled). A JSON answer on standard
  // output is kept for the schema check.
  ConsoleRun Run(const std::wstring& arguments, const ConsoleOptions& options = {});
  // Any command line (a program and its arguments), in that folder, the same way.
  ConsoleRun RunCommand(const std::wstring& commandLine, const ConsoleOptions& options = {});
  // The same with standard output and error on a console of the test's own, as in a command
  // window; `screen` gets the console's rows that hold text, without their trailing blanks.
  DWORD RunOnConsole(const std::wstring& arguments, std::vector<std::wstring>& screen);

 private:
  const TempFolder& folder_;
  std::wstring program_;
  unsigned runs_ = 0;
};

// Where the JSON texts that the tests read are kept for the schema check that runs after them
// (QUORVEL_JSON_SEEN; nothing is kept when it is not set). `kind` is output, log-line or backup.
void KeepJsonForSchemaCheck(const std::string& kind, const std::string& text);

// The output's JSON object, its lists taken out so that the rest reads flat.
FlatJson Fields(const ConsoleRun& run);

}  // namespace quorvel::test
