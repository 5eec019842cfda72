/*
 * Opens trace files for appending, writes bytes to them through the Win32 file API, and supplies
 * the clock and the start remark of a trace. Both ways of opening go through one helper that fixes
 * access and sharing, and the handle then belongs to the sink, which closes it with its own life.
 * A null sink tells the caller that no file could be opened. The clock reads local time for people
 * and the performance counter for elapsed time.
 */
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <utility>

#include "bus/zvnt_trace.h"
#include "platform/unique_handle_win32.h"
#include "platform/win32_text.h"

namespace quorvel {
namespace {

// Every piece goes to the system in WriteFile at once; nothing waits in the program.
class TraceFile final : public TraceSink {
 public:
  explicit TraceFile(UniqueHandle file) : file_(std::move(file)) {}

  bool Write(std::string_view bytes) override {
    // WriteFile may take fewer bytes than offered, so the rest is offered again. A success that
    // wrote nothing counts as a failure, or the loop would never end.
    while (!bytes.empty()) {
      DWORD written = 0;
      if (!WriteFile(file_.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                     nullptr) ||
          written == 0) {
        return false;
      }
      bytes.remove_prefix(written);
    }
    return true;
  }

 private:
  UniqueHandle file_;
};

// Others may read the trace while the program runs, but not write into it: two programs' halves
// of lines would mix.
UniqueHandle OpenForAppending(const std::wstring& path, DWORD disposition) {
  // FILE_APPEND_DATA without FILE_WRITE_DATA makes the system put each write at the end of the
  // file, so a trace that already exists keeps its content.
  return UniqueHandle(CreateFileW(path.c_str(), FILE_APPEND_DATA,
                                  FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, disposition,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
}

std::wstring LocalAppData() {
  wchar_t folder[MAX_PATH] = {};
  const DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", folder, MAX_PATH);
  // On success the length leaves out the terminating null; for a value too long it is the size
  // needed. So 0 and anything from MAX_PATH up both give an empty string.
  return length > 0 && length < MAX_PATH ? std::wstring(folder, length) : std::wstring();
}

std::string Utf8(std::wstring_view text) {
  if (text.empty()) {
    return {};
  }
  // The first call only measures; the second fills a string of exactly that size.
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size,
                      nullptr, nullptr);
  return bytes;
}

}  // namespace

std::unique_ptr<TraceSink> OpenTraceFile(const std::wstring& path) {
  UniqueHandle file = OpenForAppending(path, OPEN_ALWAYS);
  return file ? std::make_unique<TraceFile>(std::move(file)) : nullptr;
}

std::unique_ptr<TraceSink> CreateWindowTraceFile() {
  const std::wstring localAppData = LocalAppData();
  if (localAppData.empty()) {
    return nullptr;
  }
  const std::wstring folder = localAppData + L"\\Quorvel";
  if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    return nullptr;
  }
  SYSTEMTIME now{};
  GetLocalTime(&now);
  wchar_t stamp[32];
  std::swprintf(stamp, 32, L"%04u%02u%02u-%02u%02u%02u", now.wYear, now.wMonth, now.wDay, now.wHour,
                now.wMinute, now.wSecond);
  // A second program started within the same second gets a name of its own.
  for (int copy = 1; copy <= 9; ++copy) {
    const std::wstring path =
        folder + L"\\trace-" + stamp + (copy == 1 ? L"" : L"-" + std::to_wstring(copy)) + L".log";
    UniqueHandle file = OpenForAppending(path, CREATE_NEW);
    if (file) {
      return std::make_unique<TraceFile>(std::move(file));
    }
    // Only a taken name leads to the next suffix, -2 up to -9; another error would meet each name
    // alike.
    if (GetLastError() != ERROR_FILE_EXISTS) {
      return nullptr;
    }
  }
  return nullptr;
}

TraceClock SystemTraceClock() {
  TraceClock clock;
  clock.localTime = [] {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    char text[64];
    std::snprintf(text, sizeof(text), "%04u-%02u-%02u %02u:%02u:%02u.%03u", unsigned{now.wYear},
                  unsigned{now.wMonth}, unsigned{now.wDay}, unsigned{now.wHour},
                  unsigned{now.wMinute}, unsigned{now.wSecond}, unsigned{now.wMilliseconds});
    return std::string(text);
  };
  LARGE_INTEGER frequency{};
  QueryPerformanceFrequency(&frequency);
  clock.microseconds = [ticksPerSecond = frequency.QuadPart] {
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    // Whole seconds and the remainder are scaled apart, so that the counter times 1000000 does not
    // overflow. At 10000000 ticks per second, 25000000 ticks give 2 * 1000000 + 5000000 * 1000000
    // / 10000000 = 2500000.
    return static_cast<int64_t>(now.QuadPart / ticksPerSecond * 1000000 +
                                now.QuadPart % ticksPerSecond * 1000000 / ticksPerSecond);
  };
  return clock;
}

void RemarkStart(ZvntTrace& trace, const std::wstring& libraryPath) {
  const std::wstring program = ModuleFileName(nullptr);
  const size_t slash = program.find_last_of(L"\\/");
  RemarkStart(trace, Utf8(slash == std::wstring::npos ? program : program.substr(slash + 1)),
              GetCurrentProcessId(), Utf8(libraryPath));
}

}  // namespace quorvel
