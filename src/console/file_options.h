// The files a command is given (--file, --log, --trace) each have one purpose: a name that stands
// for another option's file, by the same text or by another name for it, is refused before any
// file is opened for writing, so that no log or trace line ever lands in a machine's settings.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "console/console_args.h"

namespace quorvel {

// Whether two names, as typed, stand for one file.
using SameFileTest = std::function<bool(const std::wstring& a, const std::wstring& b)>;

// The message for the first two options that name one file; none when each has its own.
std::optional<std::string> FileNamedTwice(const ConsoleArgs& args, const SameFileTest& sameFile);

}  // namespace quorvel
