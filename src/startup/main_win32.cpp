#include <windows.h>
#include <commctrl.h>

#include "bus/zvnt_call_guard.h"
#include "bus/zvnt_library.h"
#include "settings/ini_file_acc.h"
#include "startup/last_chance_win32.h"
#include "startup/main_module.h"
#include "startup/message_boxes.h"
#include "startup/repaint_win32.h"
#include "startup/win32_text.h"
#include "windows/app_win32.h"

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

std::wstring LoadResourceText(int id) {
  const wchar_t* text = nullptr;
  const int length = LoadStringW(GetModuleHandleW(nullptr), static_cast<UINT>(id),
                                 reinterpret_cast<LPWSTR>(&text), 0);
  return length > 0 && text != nullptr ? std::wstring(text, static_cast<size_t>(length))
                                       : std::wstring{};
}

void ShowStartFailure(const MainModule& shared, const ZvntLoadResult& load) {
  const std::wstring exportName(load.missingExport.begin(), load.missingExport.end());
  const MessageBoxSpec box =
      load.status == ZvntLoadStatus::ExportMissing
          ? ExtraNotice(shared, ExtraText::ExportMissing, {load.path, exportName})
          : ExtraNotice(shared, ExtraText::LibraryMissing, {load.path});
  MessageBoxW(nullptr, box.text.c_str(), box.caption.c_str(), box.style);
}

int Main() {
  // Libraries the program loads by name come from its own folder and the system's, never
  // from the current folder or PATH.
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);

  MainModule shared;
  {
    CIniFileAcc settings;
    StartupPlatform platform;
    platform.readSetting = [&settings](std::wstring_view section, std::wstring_view key) {
      return settings.Item(section, key);
    };
    platform.commandArgs = ArgumentsAfterProgramName(GetCommandLineW());
    platform.loadText = LoadResourceText;
    PrepareMain(shared, platform);
  }

  const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                      ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);

  ZvntLibrary library;
  const ZvntLoadResult load = library.Load(ExecutableDirectory());
  if (load.status != ZvntLoadStatus::Loaded) {
    ShowStartFailure(shared, load);
    return 2;
  }
  ZvntCallGuard guard(library.Api());
  const LastChanceHandler lastChance(shared, guard);
  guard.SetAfterCall(RepaintPendingWindows);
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
