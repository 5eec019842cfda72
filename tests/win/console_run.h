// quorvelc.exe run from a test folder, its exit code and what it wrote.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "console/json_text.h"
#include "test_support.h"

namespace quorvel::test {

struct ConsoleRun {
  DWORD exitCode = STILL_ACTIVE;
  std::string out;
  std::string err;
};

class ConsoleRunner {
 public:
  explicit ConsoleRunner(const TempFolder& folder) : folder_(folder) {}
  // quorvelc.exe of `folder` with these arguments, in that folder; at most a minute.
  ConsoleRun Run(const std::wstring& arguments);
  // The same with standard output and error on a console of the test's own, as in a command
  // window; `screen` gets the console's rows that hold text, without their trailing blanks.
  DWORD RunOnConsole(const std::wstring& arguments, std::vector<std::wstring>& screen);

 private:
  const TempFolder& folder_;
  unsigned runs_ = 0;
};

// The output's JSON object, its lists taken out so that the rest reads flat.
FlatJson Fields(const ConsoleRun& run);

}  // namespace quorvel::test
