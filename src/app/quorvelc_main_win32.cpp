// quorvelc.exe: the console companion. The same bus library from the same places, the same
// search and bus steps as the window; its commands and output are in console/commissioning.
#include <windows.h>

#include <string>
#include <vector>

#include "bus/zvnt_library.h"
#include "console/commissioning.h"
#include "console/console_platform_win32.h"
#include "platform/late_bound_win32.h"
#include "startup/main_module.h"
#include "startup/start_failure.h"
#include "platform/win32_text.h"

namespace quorvel {
namespace {

// Wide text on a real console; UTF-8 bytes into a pipe or a file.
void Write(DWORD which, const std::string& utf8) {
  if (utf8.empty()) {
    return;
  }
  HANDLE handle = GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
    return;
  }
  DWORD mode = 0;
  DWORD written = 0;
  if (GetConsoleMode(handle, &mode)) {
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                        length);
    WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
  } else {
    WriteFile(handle, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
  }
}

void Print(const ConsoleResult& result) {
  Write(STD_OUTPUT_HANDLE, result.out);
  Write(STD_ERROR_HANDLE, result.err);
}

int Main(int argc, wchar_t** argv) {
  RestrictLibrarySearch();
  const std::vector<std::wstring> words(argv + 1, argv + argc);
  bool json = false;
  for (const std::wstring& word : words) {
    json = json || word == L"--json";
  }
  const ConsoleParse parse = ParseConsoleArgs(words);
  if (!parse.args) {
    Print(ConsoleFailure(json, exit_code::kUsage,
                         parse.error + "; quorvelc --help lists the commands"));
    return exit_code::kUsage;
  }
  const ConsoleArgs& args = *parse.args;

  ZvntLibrary library;
  const bool needsBus = args.verb != ConsoleVerb::Help && args.verb != ConsoleVerb::Ports;
  if (needsBus) {
    const ZvntLoadResult load = library.Load(ZvntLibraryFolders());
    if (load.status != ZvntLoadStatus::Loaded) {
      // The program's own English texts, as the window shows them in English.
      MainModule shared;
      LoadExtraTexts(shared.Extra, UiTextBase(kLangEnglish), LoadResourceText);
      const MessageBoxSpec box =
          LibraryFailureBox(shared, load, ProgramArchitecture(), SystemErrorText(load.error));
      Print(ConsoleFailure(json, exit_code::kLibrary, ToUtf8(box.text)));
      return exit_code::kLibrary;
    }
  }

  ConsolePump pump;
  SystemConsolePlatform platform;
  const ConsoleResult result =
      RunConsoleCommand(args, needsBus ? &library.Api() : nullptr, pump, platform.Platform());
  Print(result);
  return result.exitCode;
}

}  // namespace
}  // namespace quorvel

int wmain(int argc, wchar_t** argv) {
  try {
    return quorvel::Main(argc, argv);
  } catch (...) {
    return 70;
  }
}
