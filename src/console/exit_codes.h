// quorvelc's exit codes, in one table: the program returns them, its help lists them, and the
// README's table is checked against them. A script reads any code but 0 as a failure, so no way
// of ending may give 0 by accident, and 1 is kept for a command line that sent nothing.
#pragma once

#include <array>
#include <string>

namespace quorvel {

namespace exit_code {
inline constexpr int kDone = 0;
inline constexpr int kUsage = 1;
inline constexpr int kLibrary = 2;
inline constexpr int kNoConnection = 3;
inline constexpr int kNoAnswer = 4;
inline constexpr int kRefused = 5;
inline constexpr int kNotKept = 6;
inline constexpr int kSeveralAxes = 7;
inline constexpr int kLibraryCrashed = 8;
inline constexpr int kInterrupted = 9;
inline constexpr int kFileNotWritten = 10;
inline constexpr int kInternal = 11;
inline constexpr int kAxesDiffer = 12;
inline constexpr int kDiffers = 13;
inline constexpr int kFlaky = 14;
}  // namespace exit_code

struct ExitCodeRow {
  int code;
  const char* meaning;
};

inline constexpr std::array<ExitCodeRow, 15> kExitCodes = {{
    {exit_code::kDone, "done (every change verified)"},
    {exit_code::kUsage, "bad usage; nothing was sent"},
    {exit_code::kLibrary,
     "ZVNTCOM.DLL or one of its functions is missing (or it is for the other architecture)"},
    {exit_code::kNoConnection, "no connection on the port, or the search's bound was reached"},
    {exit_code::kNoAnswer, "the axis does not answer (scan: no axis answers)"},
    {exit_code::kRefused,
     "refused by the library (the fault code, e.g. #0213, or #0301 for a refused \"Q1\", is in "
     "the output), or a read-back failed"},
    {exit_code::kNotKept, "verification failed: the axis did not keep the value"},
    {exit_code::kSeveralAxes, "renumbering refused: more than one axis answers"},
    {exit_code::kLibraryCrashed,
     "the bus library crashed inside one of its functions (named in the output)"},
    {exit_code::kInterrupted, "interrupted (Ctrl+C, Ctrl+Break, the console closed)"},
    {exit_code::kFileNotWritten,
     "the log or the backup file could not be written after the bus was used"},
    {exit_code::kInternal, "internal error of quorvelc"},
    {exit_code::kAxesDiffer,
     "restore --all: the file and the bus hold different axes (both lists are in the output; "
     "the axes both hold were restored)"},
    {exit_code::kDiffers,
     "check: the axes do not hold what the file holds (each difference is in the output)"},
    {exit_code::kFlaky,
     "ping: the bus is flaky: some queries were not answered (how many, and the fault codes of "
     "the refused ones, are in the output)"},
}};

// The table as the help prints it, one "  N  meaning" line per code.
std::string ExitCodeHelp();

}  // namespace quorvel
