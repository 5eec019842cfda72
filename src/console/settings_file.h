// The settings files quorvelc writes with `backup` and reads with `restore` and `check`: their
// format, written and read in one place.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// Format tag and version. Version 1 holds one axis (what `backup --axis` writes, as it always
// has, so that older copies of quorvelc on other stations still read it); version 2 holds a whole
// machine, every axis that answered (`backup --all`). Both are read wherever a file is read.
inline constexpr const char* kBackupFormat = "quorvel-axis-settings";
inline constexpr int64_t kAxisFileVersion = 1;
inline constexpr int64_t kMachineFileVersion = 2;
struct AxisBackup {
  int32_t axis = 0;
  int32_t baudCode = 0;
  int32_t responseDelay = 0;
};
struct SettingsFile {
  int64_t version = kAxisFileVersion;
  std::vector<AxisBackup> axes;  // in number order, each axis once; one for version 1
  const AxisBackup* Find(int32_t axis) const;
};
std::string BackupText(const AxisBackup& backup, const std::string& port, const std::string& time);
std::string MachineText(const std::vector<AxisBackup>& axes, const std::string& port,
                        const std::string& time);
// nullopt, with the reason in `error`, for a file of another format or version, or malformed.
std::optional<SettingsFile> ParseSettingsFile(std::string_view text, std::string& error);

}  // namespace quorvel
