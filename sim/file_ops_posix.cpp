#include "file_ops_posix.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace zvntsim {
namespace {

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  bool close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

class PosixLineSink final : public LineSink {
 public:
  explicit PosixLineSink(int fd) : fd_(fd) {}
  void write(std::string_view line) override { writeAll(fd_.get(), std::string(line) + "\n"); }

 private:
  Descriptor fd_;
};

class PosixFileOps final : public FileOps {
 public:
  std::optional<std::string> readAll(const std::filesystem::path& file) override {
    Descriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) return std::nullopt;
    std::string content;
    char buffer[4096];
    for (;;) {
      const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return std::nullopt;
      if (got == 0) return content;
      content.append(buffer, static_cast<size_t>(got));
    }
  }

  bool writeDurably(const std::filesystem::path& file, std::string_view bytes) override {
    Descriptor fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    return fd.valid() && writeAll(fd.get(), bytes) && ::fsync(fd.get()) == 0 && fd.close();
  }

  bool replace(const std::filesystem::path& from, const std::filesystem::path& to) override {
    if (::rename(from.c_str(), to.c_str()) != 0) return false;
    // The rename itself lasts only once the folder's entry is on the disk.
    Descriptor folder(::open(to.parent_path().empty() ? "." : to.parent_path().c_str(),
                             O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.valid()) ::fsync(folder.get());
    return true;
  }

  void remove(const std::filesystem::path& file) override { ::unlink(file.c_str()); }

  std::unique_ptr<LineSink> openAppend(const std::filesystem::path& file) override {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return nullptr;
    return std::make_unique<PosixLineSink>(fd);
  }
};

}  // namespace

std::unique_ptr<FileOps> makePosixFileOps() { return std::make_unique<PosixFileOps>(); }

}  // namespace zvntsim
