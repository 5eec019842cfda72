#include <windows.h>
#include <commctrl.h>

#include <optional>

#include "app/app_win32.h"
#include "bus/zvnt_call_guard.h"
#include "bus/zvnt_library.h"
#include "bus/zvnt_trace.h"
#include "platform/win32_text.h"
#include "settings/ini_file_acc.h"
#include "startup/last_chance_win32.h"
#include "startup/main_module.h"
#include "platform/late_bound_win32.h"
#include "startup/message_boxes.h"
#include "startup/repaint_win32.h"
#include "startup/start_failure.h"
#include "windows/accessible_name_win32.h"

namespace quorvel {
namespace {

// The command line after the program's name, which may be quoted.
std::wstring ArgumentsAfterProgramName(const wchar_t* commandLine) {
  std::wstring_view line = commandLine == nullptr ? L"" : commandLine;
  size_t i = 0;
  if (!line.empty() && line[0] == L'"') {
    const size_t close = line.find(L'"', 1);
    i = close == std::wstring_view::npos ? line.size() : close + 1;
  } else {
    while (i < line.size() && line[i] != L' ' && line[i] != L'\t') {
      ++i;
    }
  }
  while (i < line.size() && (line[i] == L' ' || line[i] == L'\t')) {
    ++i;
  }
  return std::wstring(line.substr(i));
}

void ShowStartFailure(const MainModule& shared, const ZvntLoadResult& load) {
  const MessageBoxSpec box = LibraryFailureBox(
      shared, load, ProgramArchitecture(), ThisProcessSystemFolders(), SystemErrorText(load.error));
  MessageBoxW(nullptr, box.text.c_str(), box.caption.c_str(), box.style);
}

// A window held up by a slow library is repainted this often at the least.
constexpr uint32_t kRepaintBetweenCallsMs = 50;

int Main() {
  RestrictLibrarySearch();

  MainModule shared;
  bool traceRequested = false;
  {
    CIniFileAcc settings;
    StartupPlatform platform;
    platform.readSetting = [&settings](std::wstring_view section, std::wstring_view key) {
      return settings.Item(section, key);
    };
    platform.commandArgs = ArgumentsAfterProgramName(GetCommandLineW());
    platform.loadText = LoadResourceText;
    PrepareMain(shared, platform);
    traceRequested = TraceRequested(platform.readSetting, platform.commandArgs);
  }

  const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                      ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  const ComApartment com;

  ZvntLibrary library;
  const ZvntLoadResult load = library.Load(ZvntLibraryFolders());
  if (load.status != ZvntLoadStatus::Loaded) {
    ShowStartFailure(shared, load);
    return 2;
  }
  // A trace file that cannot be made is left out: the window has no place to say so that would
  // not be in the way of the work.
  std::optional<ZvntTrace> trace;
  if (std::unique_ptr<TraceSink> file = traceRequested ? CreateWindowTraceFile() : nullptr) {
    trace.emplace(std::move(file), SystemTraceClock());
    RemarkStart(*trace, load.path);
  }
  ZvntCallGuard guard(library.Api());
  guard.SetTrace(trace ? &*trace : nullptr);
  const LastChanceHandler lastChance(guard, WindowEnding(shared, guard));
  guard.SetAfterCall(RepaintBetweenCalls(kRepaintBetweenCallsMs));
  App app(shared, guard.Api());
  return app.Run();
}

}  // namespace
}  // namespace quorvel

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  try {
    return quorvel::Main();
  } catch (...) {
    return 3;
  }
}
