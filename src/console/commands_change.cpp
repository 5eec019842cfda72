// The commands that change axes, set and restore: each change recorded once as it ends.
#include <string>
#include <vector>

#include "axis/fault_codes.h"
#include "console/commands.h"
#include "console/json_text.h"

namespace quorvel {
namespace {

nlohmann::ordered_json Number(const std::optional<int32_t>& value) {
  return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

// A change about to be sent: its outcome is recorded once it ends.
ChangeRecord About(int32_t axis, const char* setting, nlohmann::ordered_json old,
                   nlohmann::ordered_json written) {
  ChangeRecord change;
  change.axis = axis;
  change.setting = setting;
  change.old = std::move(old);
  change.written = std::move(written);
  return change;
}

bool LogFailed(CommandContext& ctx, const ChangeRecord& change) {
  return ctx.Fail(exit_code::kFileNotWritten,
                  change.setting + " of axis " + AxisText(change.axis) +
                      " was changed, but the log " + ToUtf8(ctx.args.logFile) +
                      " could not be written" + ctx.LockNote());
}

// A refused step or a failed read-back ends the command; so does a value the axis did not
// keep. Every way the change ends is recorded.
bool Conclude(CommandContext& ctx, ChangeRecord change, ChangeStep step,
              std::wstring_view faultCode, const nlohmann::ordered_json& readBack, bool kept,
              const std::string& notKept) {
  // When the change failed too, its own failure is the one reported: it says more about the
  // unit than the log does.
  const std::string fault = ToUtf8(faultCode);
  const std::string setting = change.setting;
  switch (step) {
    case ChangeStep::WriteRefused:
    case ChangeStep::StoreRefused: {
      change.outcome = "refused " + fault;
      const std::string what = step == ChangeStep::WriteRefused
                                   ? setting + " was refused"
                                   : "\"V5\" after the change of " + setting + " was refused";
      const bool logged = RecordChange(ctx, std::move(change));
      return ctx.Fail(exit_code::kRefused, what + (logged ? "" : ctx.LogNote()), fault);
    }
    case ChangeStep::ReadBackFailed: {
      change.outcome = "read-back failed";
      const bool logged = RecordChange(ctx, std::move(change));
      return ctx.Fail(exit_code::kRefused, "the read-back after the change of " + setting +
                                               " failed" + (logged ? "" : ctx.LogNote()));
    }
    case ChangeStep::Done: {
      change.readBack = readBack;
      change.outcome = kept ? "verified" : "not kept";
      const ChangeRecord recorded = change;
      const bool logged = RecordChange(ctx, std::move(change));
      if (!kept) {
        return ctx.Fail(exit_code::kNotKept, notKept + (logged ? "" : ctx.LogNote()));
      }
      return logged || LogFailed(ctx, recorded);
    }
  }
  return false;
}

// Renumbering first, when asked: exactly one axis may answer. Returns the axis's number after
// it and what it holds, or nullopt when the command ends here.
std::optional<int32_t> Renumber(CommandContext& ctx, const AxisSteps& steps,
                                const std::vector<int32_t>& axes, int32_t axis,
                                const ConsoleArgs& want, ReadBack& held) {
  if (axes.size() > 1) {
    ctx.Fail(exit_code::kSeveralAxes,
             std::to_string(axes.size()) + " axes answer: renumbering needs exactly one");
    return std::nullopt;
  }
  ChangeRecord change = About(*want.newAxis, "axis", AxisText(axis), AxisText(*want.newAxis));
  if (!ctx.GoOn("the renumbering")) {
    return std::nullopt;
  }
  ctx.pending = change;
  const int32_t oldAxis = axis;
  axis = *want.newAxis;
  const SettingChange r = ChangeAxisNumber(steps, oldAxis, {axis, *want.newAxisDigit},
                                           [&] { ctx.json["newAxis"] = AxisText(axis); });
  const nlohmann::ordered_json readBack =
      r.kept ? change.written : nlohmann::ordered_json(nullptr);
  if (!Conclude(ctx, std::move(change), r.result.step, r.fault, readBack, r.kept,
                "the axis does not answer under its new number " + AxisText(axis))) {
    return std::nullopt;
  }
  held = r.result.readBack;
  return axis;
}

// The changes `want` asks of the axis, in order; `want` is the command line's for set.
void Set(CommandContext& ctx, const AxisSteps& steps, const std::vector<int32_t>& axes,
         int32_t axis, ReadBack held, const ConsoleArgs& want) {
  if (want.newAxis) {
    const auto renumbered = Renumber(ctx, steps, axes, axis, want, held);
    if (!renumbered) {
      return;
    }
    axis = *renumbered;
  }
  struct Wanted {
    const AxisSetting& setting;
    std::optional<int32_t> value;
    const char* what;
  };
  for (const Wanted& w : {Wanted{kBaudSetting, want.baudCode, "the baud rate"},
                          Wanted{kDelaySetting, want.delay, "the response delay"}}) {
    if (!w.value) {
      continue;
    }
    ChangeRecord change =
        About(axis, w.setting.name, Number(held.*w.setting.held), Number(w.value));
    if (!ctx.GoOn(std::string("the change of ") + w.what)) {
      return;
    }
    ctx.pending = change;
    const SettingChange r = ChangeSetting(steps, axis, w.setting, *w.value);
    const auto heldNow = r.Held(w.setting);
    if (!Conclude(ctx, std::move(change), r.result.step, r.fault, Number(heldNow), r.kept,
                  std::string(w.what) + " " + ValueText(w.setting, *w.value) +
                      " was written but the axis holds " +
                      (heldNow ? ValueText(w.setting, *heldNow) : "nothing"))) {
      return;
    }
    held = r.result.readBack;
  }
  if (!ctx.args.all) {
    ctx.json["baudCode"] = *held.baudCode;
    ctx.json["responseDelay"] = *held.responseDelay;
  }
}

ConsoleArgs Restoring(const AxisBackup& entry) {
  ConsoleArgs want;
  want.baudCode = entry.baudCode;
  want.delay = entry.responseDelay;
  return want;
}

// Each axis of the file that answers, in number order, as `restore --axis` would; the first
// failure stops it. Axes that one side holds and the other does not are listed, and make the
// command fail once the others are done.
void RestoreAll(CommandContext& ctx, const AxisSteps& steps, const std::vector<int32_t>& axes,
                const SettingsFile& file) {
  std::vector<int32_t> notAnswering;
  std::vector<int32_t> notInFile;
  std::vector<int32_t> restored;
  for (const AxisBackup& entry : file.axes) {
    if (!Answers(axes, entry.axis)) {
      notAnswering.push_back(entry.axis);
    }
  }
  for (int32_t axis : axes) {
    if (file.Find(axis) == nullptr) {
      notInFile.push_back(axis);
    }
  }
  for (const AxisBackup& entry : file.axes) {
    if (!Answers(axes, entry.axis)) {
      continue;
    }
    if (!ctx.GoOn("the restore of axis " + AxisText(entry.axis))) {
      break;
    }
    const auto held = Connect(ctx, steps, axes, entry.axis);
    if (!held) {
      break;
    }
    Set(ctx, steps, axes, entry.axis, *held, Restoring(entry));
    if (ctx.exitCode != exit_code::kDone) {
      break;
    }
    restored.push_back(entry.axis);
  }
  ctx.json["restored"] = AxisList(restored);
  ctx.json["notAnswering"] = AxisList(notAnswering);
  ctx.json["notInFile"] = AxisList(notInFile);
  if (ctx.exitCode != exit_code::kDone) {
    return;
  }
  if (!restored.empty()) {
    ctx.Say("restored axes " + AxesText(restored));
  }
  if (!notAnswering.empty() || !notInFile.empty()) {
    ctx.Fail(exit_code::kAxesDiffer, AxesDifferText(ctx.args.port.Name(), notAnswering, notInFile));
  }
}

}  // namespace

bool RecordChange(CommandContext& ctx, ChangeRecord change) {
  ctx.pending.reset();
  nlohmann::ordered_json fields = ChangeFields(change);
  ctx.Say(ChangeLine(change));
  ctx.changes.push_back(fields);
  return ctx.Log(fields);
}

void SetCommand(CommandContext& ctx, const AxisSteps& steps, const std::vector<int32_t>& axes) {
  if (const auto held = Connect(ctx, steps, axes, *ctx.args.axis)) {
    Set(ctx, steps, axes, *ctx.args.axis, *held, ctx.args);
  }
}

void RestoreCommand(CommandContext& ctx, const AxisSteps& steps,
                    const std::vector<int32_t>& axes, const SettingsFile& file) {
  if (ctx.args.all) {
    RestoreAll(ctx, steps, axes, file);
  } else if (const auto held = Connect(ctx, steps, axes, *ctx.args.axis)) {
    Set(ctx, steps, axes, *ctx.args.axis, *held, Restoring(EntryFor(ctx, file)));
  }
}

}  // namespace quorvel
