#include "console_run.h"

#include <gtest/gtest.h>

#include <regex>

namespace quorvel::test {

// Output goes to files, not pipes: Wine's helper processes inherit a pipe and would keep it open
// long after the program has ended. For the same reason each run gets files of its own: the last
// run's may still be open for a moment, and reopening them would fail.
ConsoleRun ConsoleRunner::Run(const std::wstring& arguments) {
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  const std::wstring runNumber = std::to_wstring(++runs_);
  const std::wstring outPath = folder_.File(L"stdout-" + runNumber + L".txt");
  const std::wstring errPath = folder_.File(L"stderr-" + runNumber + L".txt");
  HANDLE out = CreateFileW(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  HANDLE err = CreateFileW(errPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  ConsoleRun run;
  if (out == INVALID_HANDLE_VALUE || err == INVALID_HANDLE_VALUE) {
    if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
    if (err != INVALID_HANDLE_VALUE) CloseHandle(err);
    ADD_FAILURE() << "cannot create the output files";
    return run;
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = out;
  startup.hStdError = err;
  std::wstring commandLine = L"\"" + program_ + L"\" " + arguments;
  PROCESS_INFORMATION process{};
  const BOOL started =
      CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                     folder_.Path().c_str(), &startup, &process);
  CloseHandle(out);
  CloseHandle(err);
  EXPECT_TRUE(started);
  if (started) {
    if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0) {
      TerminateProcess(process.hProcess, 99);
      ADD_FAILURE() << "quorvelc did not end";
    }
    GetExitCodeProcess(process.hProcess, &run.exitCode);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
  }
  run.out = ReadBytes(outPath);
  run.err = ReadBytes(errPath);
  return run;
}

FlatJson Fields(const ConsoleRun& run) {
  const std::string flat =
      std::regex_replace(run.out, std::regex(R"(,"[A-Za-z]+":\[[^\]]*\])"), "");
  const auto object = ParseFlatJson(flat);
  EXPECT_TRUE(object.has_value()) << run.out << run.err;
  return object.value_or(FlatJson{});
}

}  // namespace quorvel::test
