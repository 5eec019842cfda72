// Small Win32 helpers shared by the Windows-only files: ANSI conversion and the program's folder.
#pragma once

#include <string>
#include <string_view>

namespace quorvel {

std::string ToAnsi(std::wstring_view text);
std::wstring FromAnsi(std::string_view text);
// Full path of the running executable's folder, without a trailing separator.
std::wstring ExecutableDirectory();
std::wstring ModuleFileName(void* module);
// A text of the program's string table; empty when there is none.
std::wstring LoadResourceText(int id);
// The system's own words for an error code, without the trailing line break.
std::wstring SystemErrorText(unsigned long error);

}  // namespace quorvel
