#include "file_ops_win32.h"

#include <windows.h>

#include <algorithm>
#include <limits>

namespace zvntsim {
namespace {

class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (valid()) CloseHandle(handle_);
  }
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }

 private:
  HANDLE handle_;
};

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool writeAll(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    const auto chunk =
        static_cast<DWORD>(std::min<size_t>(bytes.size(), std::numeric_limits<DWORD>::max() / 2));
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

class Win32LineSink final : public LineSink {
 public:
  explicit Win32LineSink(HANDLE file) : file_(file) {}
  // One WriteFile per line: the system has the line before the call returns.
  void write(std::string_view line) override { writeAll(file_.get(), std::string(line) + "\n"); }

 private:
  Handle file_;
};

class Win32FileOps final : public FileOps {
 public:
  std::optional<std::string> readAll(const std::filesystem::path& file) override {
    Handle handle(CreateFileW(file.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle.valid()) return std::nullopt;
    std::string content;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(handle.get(), buffer, sizeof buffer, &got, nullptr) && got > 0) {
      content.append(buffer, got);
    }
    return content;
  }

  bool writeDurably(const std::filesystem::path& file, std::string_view bytes) override {
    Handle handle(CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    return handle.valid() && writeAll(handle.get(), bytes) && FlushFileBuffers(handle.get());
  }

  bool replace(const std::filesystem::path& from, const std::filesystem::path& to) override {
    return MoveFileExW(from.c_str(), to.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  }

  void remove(const std::filesystem::path& file) override { DeleteFileW(file.c_str()); }

  std::unique_ptr<LineSink> openAppend(const std::filesystem::path& file) override {
    HANDLE handle = CreateFileW(file.c_str(), FILE_APPEND_DATA, kShareAll, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return nullptr;
    return std::make_unique<Win32LineSink>(handle);
  }
};

}  // namespace

std::unique_ptr<FileOps> makeWin32FileOps() { return std::make_unique<Win32FileOps>(); }

}  // namespace zvntsim
