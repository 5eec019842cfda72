#include "console/console_platform_win32.h"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>

#include "console/performance_counter_win32.h"
#include "platform/serial_ports_win32.h"
#include "platform/unique_handle_win32.h"

namespace quorvel {
namespace {

bool ReadWholeFile(const std::wstring& path, std::string& bytes) {
  const UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    return false;
  }
  LARGE_INTEGER size{};
  // A settings file is a few hundred bytes; anything large is not one.
  if (!GetFileSizeEx(file.Get(), &size) || size.QuadPart > 65536) {
    return false;
  }
  bytes.assign(static_cast<size_t>(size.QuadPart), '\0');
  DWORD read = 0;
  return bytes.empty() ||
         (ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) &&
          read == bytes.size());
}

// Written beside the file, then put in its place: an interrupted write never leaves half a file.
bool WriteWholeFile(const std::wstring& path, const std::string& bytes) {
  const std::wstring temporary = path + L".partial";
  UniqueHandle file(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    return false;
  }
  DWORD written = 0;
  const bool ok =
      WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
      written == bytes.size() && FlushFileBuffers(file.Get());
  // Closed before it is moved into place.
  file.Reset();
  if (!ok || !MoveFileExW(temporary.c_str(), path.c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileW(temporary.c_str());
    return false;
  }
  return true;
}

// A file's identity: its volume and its index on it, the same through every name it has (a
// hard link, an 8.3 short name, another case, a path through another folder).
std::optional<std::pair<DWORD, ULONGLONG>> IdentityOf(const std::wstring& path) {
  const UniqueHandle file(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!file || !GetFileInformationByHandle(file.Get(), &info)) {
    return std::nullopt;
  }
  return std::pair{info.dwVolumeSerialNumber,
                   (ULONGLONG{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

std::wstring FullPath(const std::wstring& path) {
  const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) {
    return path;
  }
  std::wstring full(size, L'\0');
  const DWORD length = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
  full.resize(length < size ? length : 0);
  return full.empty() ? path : full;
}

bool SameText(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// Two names of files that exist are one file when their identities are; a name of a file that
// is not there yet is the other name when both lie in one folder (known by its identity, so
// that its short name or another path to it counts too) under the same name, in any case.
bool SameFile(const std::wstring& a, const std::wstring& b) {
  const auto identityA = IdentityOf(a);
  const auto identityB = IdentityOf(b);
  if (identityA && identityB) {
    return *identityA == *identityB;
  }
  const std::wstring fullA = FullPath(a);
  const std::wstring fullB = FullPath(b);
  const size_t slashA = fullA.find_last_of(L"\\/");
  const size_t slashB = fullB.find_last_of(L"\\/");
  if (slashA == std::wstring::npos || slashB == std::wstring::npos) {
    return SameText(fullA, fullB);
  }
  if (!SameText(fullA.substr(slashA + 1), fullB.substr(slashB + 1))) {
    return false;
  }
  // A folder by its name with the separator: "C:\" is the root, "C:" would be a current folder.
  const auto folderA = IdentityOf(fullA.substr(0, slashA + 1));
  const auto folderB = IdentityOf(fullB.substr(0, slashB + 1));
  return folderA && folderB ? *folderA == *folderB : SameText(fullA, fullB);
}

// The change log, which several stations may share (a file on a shared folder): opened for
// appending only, so that every write lands at the end of the file as it is then, and sharing
// read and write with the others. Each line goes out whole in one write and is flushed at once.
class ChangeLog {
 public:
  // Appending only (no access that could write elsewhere); reading too, which locking needs.
  bool Open(const std::wstring& path) {
    file_.Reset(CreateFileW(path.c_str(), FILE_APPEND_DATA | FILE_READ_DATA | SYNCHRONIZE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    return static_cast<bool>(file_);
  }
  // One station at a time: a line is appended and flushed while this station holds a lock on
  // a byte far beyond the end of the file, which every station takes the same way. Appending
  // alone is whole on a local disk, but not everywhere a shared log may live (under Wine, two
  // processes appending at once can write at the same place). Without the lock nothing is
  // written: a line that might be mixed with another station's is no proof.
  LogWrite Append(const std::string& line) {
    if (!file_) {
      return LogWrite::NotWritten;
    }
    OVERLAPPED lockAt{};
    lockAt.OffsetHigh = 0x7FFFFFFF;
    if (!LockFileEx(file_.Get(), LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &lockAt)) {
      return LogWrite::NotLocked;
    }
    // A line cut short (a full disk, a station that lost the share) has no line end: the next
    // line starts on a line of its own, so that only the cut one cannot be read.
    const std::string text = (EndsInsideALine() ? "\r\n" : "") + line + "\r\n";
    DWORD written = 0;
    const bool whole =
        WriteFile(file_.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
        written == text.size() && FlushFileBuffers(file_.Get());
    UnlockFileEx(file_.Get(), 0, 1, 0, &lockAt);
    return whole ? LogWrite::Written : LogWrite::NotWritten;
  }

 private:
  // Whether the file's last byte is not a line end; an empty file ends no line.
  bool EndsInsideALine() const {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file_.Get(), &size) || size.QuadPart == 0) {
      return false;
    }
    // Read where the end was: appending writes at the end, whatever the file's position.
    OVERLAPPED at{};
    const auto last = static_cast<ULONGLONG>(size.QuadPart - 1);
    at.Offset = static_cast<DWORD>(last & 0xFFFFFFFF);
    at.OffsetHigh = static_cast<DWORD>(last >> 32);
    char byte = 0;
    DWORD read = 0;
    return ReadFile(file_.Get(), &byte, 1, &read, &at) && read == 1 && byte != '\n';
  }

  UniqueHandle file_;
};

std::string UtcNow() {
  SYSTEMTIME now{};
  GetSystemTime(&now);
  char text[64];
  std::snprintf(text, sizeof(text), "%04u-%02u-%02uT%02u:%02u:%02uZ", unsigned{now.wYear},
                unsigned{now.wMonth}, unsigned{now.wDay}, unsigned{now.wHour},
                unsigned{now.wMinute}, unsigned{now.wSecond});
  return text;
}

std::string ComputerName() {
  wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  return GetComputerNameW(name, &size) ? ToUtf8(std::wstring_view(name, size)) : std::string();
}

// The system's port list, which binds the registry functions when it is first read. Where they
// cannot be bound the command ends saying so (as an internal error, the bus closed), instead of
// answering that the PC has no port.
class ConsolePorts : public SystemSerialPorts {
 public:
  std::vector<SerialPort> Present() override {
    SayWhenUnreadable();
    return SystemSerialPorts::Present();
  }
  std::vector<SerialPort> PresentNumbers() override {
    SayWhenUnreadable();
    return SystemSerialPorts::PresentNumbers();
  }

 private:
  static void SayWhenUnreadable() {
    if (!PortListReadable()) {
      throw std::runtime_error(
          "the system's registry functions (advapi32.dll) could not be bound to list the serial "
          "ports");
    }
  }
};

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
  ConsolePorts ports;
  ChangeLog log;
  PerformanceCounter clock;
};

SystemConsolePlatform::SystemConsolePlatform() : parts_(std::make_unique<Parts>()) {
  Parts& parts = *parts_;
  platform_.ports = &parts.ports;
  platform_.readFile = ReadWholeFile;
  platform_.writeFile = WriteWholeFile;
  platform_.sameFile = SameFile;
  platform_.openLog = [&parts](const std::wstring& path) { return parts.log.Open(path); };
  platform_.appendLog = [&parts](const std::string& line) { return parts.log.Append(line); };
  platform_.utcNow = UtcNow;
  platform_.host = ComputerName();
  platform_.clock = &parts.clock;
}

SystemConsolePlatform::~SystemConsolePlatform() = default;

}  // namespace quorvel
