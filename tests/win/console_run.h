// quorvelc.exe run from a test folder, its exit code and what it wrote.
#pragma once

#include <windows.h>

#include <string>
#include <utility>

#include "console/json_text.h"
#include "test_support.h"

namespace quorvel::test {

struct ConsoleRun {
  DWORD exitCode = STILL_ACTIVE;
  std::string out;
  std::string err;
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
  // The program with these arguments; at most a minute.
  ConsoleRun Run(const std::wstring& arguments);

 private:
  const TempFolder& folder_;
  std::wstring program_;
  unsigned runs_ = 0;
};

// The output's JSON object, its lists taken out so that the rest reads flat.
FlatJson Fields(const ConsoleRun& run);

}  // namespace quorvel::test
