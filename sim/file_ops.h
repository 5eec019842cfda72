// The simulator's only way to the disk: one small interface, implemented with POSIX calls
// natively and with Win32 calls in the DLL, and replaced in tests to make a write fail.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zvntsim {

class LineSink {
 public:
  virtual ~LineSink() = default;
  // Hands the line to the operating system at once: a reader sees it even if the process dies.
  virtual void write(std::string_view line) = 0;
};

class FileOps {
 public:
  virtual ~FileOps() = default;
  virtual std::optional<std::string> readAll(const std::filesystem::path& file) = 0;
  // Creates or truncates the file, writes every byte and flushes it to the disk.
  virtual bool writeDurably(const std::filesystem::path& file, std::string_view bytes) = 0;
  // Replaces `to` by `from` in one step.
  virtual bool replace(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
  virtual void remove(const std::filesystem::path& file) = 0;
  virtual std::unique_ptr<LineSink> openAppend(const std::filesystem::path& file) = 0;
};

// Writes a temporary file beside the target, then renames it over the target: a crash at any
// point leaves either the old or the new content, never a mix.
bool replaceFileAtomically(FileOps& files, const std::filesystem::path& target,
                           std::string_view bytes);

}  // namespace zvntsim
