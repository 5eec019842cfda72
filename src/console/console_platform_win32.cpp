#include "console/console_platform_win32.h"

#include <windows.h>

#include <chrono>
#include <string>

#include "platform/serial_ports_win32.h"

namespace quorvel {
namespace {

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

// The change log, which several stations may share (a file on a shared folder): opened for
// appending only, so that every write lands at the end of the file as it is then, and sharing
// read and write with the others. Each line goes out whole in one write and is flushed at once.
class ChangeLog {
 public:
  ChangeLog() = default;
  ~ChangeLog() {
    if (file_ != INVALID_HANDLE_VALUE) {
      CloseHandle(file_);
    }
  }
  ChangeLog(const ChangeLog&) = delete;
  ChangeLog& operator=(const ChangeLog&) = delete;

  // Appending only (no access that could write elsewhere); reading too, which locking needs.
  bool Open(const std::wstring& path) {
    file_ = CreateFileW(path.c_str(), FILE_APPEND_DATA | FILE_READ_DATA | SYNCHRONIZE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
    return file_ != INVALID_HANDLE_VALUE;
  }
  // One station at a time: a line is appended and flushed while this station holds a lock on
  // a byte far beyond the end of the file, which every station takes the same way. Appending
  // alone is whole on a local disk, but not everywhere a shared log may live (under Wine, two
  // processes appending at once can write at the same place).
  bool Append(const std::string& line) {
    if (file_ == INVALID_HANDLE_VALUE) {
      return false;
    }
    OVERLAPPED lockAt{};
    lockAt.OffsetHigh = 0x7FFFFFFF;
    const bool locked = LockFileEx(file_, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &lockAt) != FALSE;
    const std::string text = line + "\r\n";
    DWORD written = 0;
    const bool whole =
        WriteFile(file_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
        written == text.size() && FlushFileBuffers(file_);
    if (locked) {
      UnlockFileEx(file_, 0, 1, 0, &lockAt);
    }
    return whole;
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

std::string ComputerName() {
  wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  return GetComputerNameW(name, &size) ? ToUtf8(std::wstring_view(name, size)) : std::string();
}

}  // namespace

void ConsolePump::WaitForInput(uint32_t timeoutMs) { Sleep(timeoutMs); }

uint64_t ConsolePump::NowMs() { return GetTickCount64(); }

uint64_t ConsolePump::NowUs() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

class SystemConsolePlatform::Parts {
 public:
  SystemSerialPorts ports;
  ChangeLog log;
};

SystemConsolePlatform::SystemConsolePlatform() : parts_(std::make_unique<Parts>()) {
  Parts& parts = *parts_;
  platform_.ports = &parts.ports;
  platform_.readFile = ReadWholeFile;
  platform_.writeFile = WriteWholeFile;
  platform_.openLog = [&parts](const std::wstring& path) { return parts.log.Open(path); };
  platform_.appendLog = [&parts](const std::string& line) { return parts.log.Append(line); };
  platform_.utcNow = UtcNow;
  platform_.host = ComputerName();
}

SystemConsolePlatform::~SystemConsolePlatform() = default;

}  // namespace quorvel
