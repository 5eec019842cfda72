// quorvelc's commands, one function each over the command's context. Those on the bus run after
// the search, with the axes that answered it in number order (none when the bus is set up but
// no axis answers: the command then says which axis does not answer).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "axis/axis_steps.h"
#include "console/command_context.h"
#include "console/settings_file.h"

namespace quorvel {

// Commands without the bus.
void PortsCommand(CommandContext& ctx);

// Commands that only read (commands_read.cpp).
void ScanCommand(CommandContext& ctx, const std::vector<int32_t>& axes);
void ShowCommand(CommandContext& ctx, const AxisSteps& steps, const std::vector<int32_t>& axes);
void BackupCommand(CommandContext& ctx, const AxisSteps& steps, const std::vector<int32_t>& axes);
void CheckCommand(CommandContext& ctx, const AxisSteps& steps, const std::vector<int32_t>& axes,
                  const SettingsFile& file);
void PingCommand(CommandContext& ctx, const AxisSteps& steps, const std::vector<int32_t>& axes);

// Commands that change axes (commands_change.cpp).
void SetCommand(CommandContext& ctx, const AxisSteps& steps, const std::vector<int32_t>& axes);
void RestoreCommand(CommandContext& ctx, const AxisSteps& steps,
                    const std::vector<int32_t>& axes, const SettingsFile& file);

// The settings file of restore and check, read and checked before anything is sent.
std::optional<SettingsFile> ReadSettings(CommandContext& ctx);
// The axis must be among those that answered and accept "Q1"; then what it holds.
std::optional<ReadBack> Connect(CommandContext& ctx, const AxisSteps& steps,
                                const std::vector<int32_t>& axes, int32_t axis);
// The entry for the named axis: a machine file's own, or a one-axis file's only one.
const AxisBackup& EntryFor(const CommandContext& ctx, const SettingsFile& file);
// Records a change as it ended, in the JSON's list, on the screen and in the log; false when
// its log line could not be written.
bool RecordChange(CommandContext& ctx, ChangeRecord change);

}  // namespace quorvel
