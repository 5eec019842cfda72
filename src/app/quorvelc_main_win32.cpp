// quorvelc.exe: the console companion. The same bus library from the same places, the same
// search and bus steps as the window; its commands and output are in console/commissioning.
#include <windows.h>

#include <string>
#include <vector>

#include "bus/zvnt_library.h"
#include "console/commissioning.h"
#include "platform/late_bound_win32.h"
#include "platform/serial_ports_win32.h"
#include "startup/main_module.h"
#include "startup/start_failure.h"
#include "platform/win32_text.h"

namespace quorvel {
namespace {

// No window: waiting is sleeping.
class ConsolePump : public EventPump {
 public:
  void DispatchPending() override {}
  void WaitForInput(uint32_t timeoutMs) override { Sleep(timeoutMs); }
  uint64_t NowMs() override { return GetTickCount64(); }
};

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

bool ReadWholeFile(const std::wstring& path, std::string& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return false;
  }
  LARGE_INTEGER size{};
  // A settings file is a few hundred bytes; anything large is not one.
  bool ok = GetFileSizeEx(file, &size) && size.QuadPart <= 65536;
  if (ok) {
    bytes.assign(static_cast<size_t>(size.QuadPart), '\0');
    DWORD read = 0;
    ok = bytes.empty() ||
         (ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) &&
          read == bytes.size());
  }
  CloseHandle(file);
  return ok;
}

// Written beside the file, then put in its place: an interrupted write never leaves half a file.
bool WriteWholeFile(const std::wstring& path, const std::string& bytes) {
  const std::wstring temporary = path + L".partial";
  HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return false;
  }
  DWORD written = 0;
  const bool ok =
      WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
      written == bytes.size() && FlushFileBuffers(file);
  CloseHandle(file);
  if (!ok || !MoveFileExW(temporary.c_str(), path.c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileW(temporary.c_str());
    return false;
  }
  return true;
}

// The change log: opened once for appending, each line written and flushed at once.
class ChangeLog {
 public:
  ~ChangeLog() {
    if (file_ != INVALID_HANDLE_VALUE) {
      CloseHandle(file_);
    }
  }
  bool Open(const std::wstring& path) {
    file_ = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
    return file_ != INVALID_HANDLE_VALUE;
  }
  bool Append(const std::string& line) {
    const std::string text = line + "\r\n";
    DWORD written = 0;
    return file_ != INVALID_HANDLE_VALUE &&
           WriteFile(file_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
           written == text.size() && FlushFileBuffers(file_);
  }

 private:
  HANDLE file_ = INVALID_HANDLE_VALUE;
};

std::string UtcNow() {
  SYSTEMTIME now{};
  GetSystemTime(&now);
  char text[32];
  wsprintfA(text, "%04u-%02u-%02uT%02u:%02u:%02uZ", now.wYear, now.wMonth, now.wDay, now.wHour,
            now.wMinute, now.wSecond);
  return text;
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
  SystemSerialPorts ports;
  ChangeLog log;
  ConsolePlatform platform;
  platform.ports = &ports;
  platform.readFile = ReadWholeFile;
  platform.writeFile = WriteWholeFile;
  platform.openLog = [&log](const std::wstring& path) { return log.Open(path); };
  platform.appendLog = [&log](const std::string& line) { return log.Append(line); };
  platform.utcNow = UtcNow;
  const ConsoleResult result =
      RunConsoleCommand(args, needsBus ? &library.Api() : nullptr, pump, platform);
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
