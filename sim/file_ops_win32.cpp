#include "file_ops_win32.h"

#include <windows.h>

#include <algorithm>
#include <limits>
#include <utility>

#include "platform/unique_handle_win32.h"

namespace zvntsim {
namespace {

using quorvel::UniqueHandle;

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
  explicit Win32LineSink(UniqueHandle file) : file_(std::move(file)) {}
  // One WriteFile per line: the system has the line before the call returns.
  void write(std::string_view line) override { writeAll(file_.Get(), std::string(line) + "\n"); }

 private:
  UniqueHandle file_;
};

class Win32FileOps final : public FileOps {
 public:
  std::optional<std::string> readAll(const std::filesystem::path& file) override {
    const UniqueHandle handle(CreateFileW(file.c_str(), GENERIC_READ, kShareAll, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle) return std::nullopt;
    std::string content;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(handle.Get(), buffer, sizeof buffer, &got, nullptr) && got > 0) {
      content.append(buffer, got);
    }
    return content;
  }

  bool writeDurably(const std::filesystem::path& file, std::string_view bytes) override {
    const UniqueHandle handle(CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
    return handle && writeAll(handle.Get(), bytes) && FlushFileBuffers(handle.Get());
  }

  bool replace(const std::filesystem::path& from, const std::filesystem::path& to) override {
    return MoveFileExW(from.c_str(), to.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  }

  void remove(const std::filesystem::path& file) override { DeleteFileW(file.c_str()); }

  std::unique_ptr<LineSink> openAppend(const std::filesystem::path& file) override {
    UniqueHandle handle(CreateFileW(file.c_str(), FILE_APPEND_DATA, kShareAll, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle) return nullptr;
    return std::make_unique<Win32LineSink>(std::move(handle));
  }
};

}  // namespace

std::unique_ptr<FileOps> makeWin32FileOps() { return std::make_unique<Win32FileOps>(); }

}  // namespace zvntsim
