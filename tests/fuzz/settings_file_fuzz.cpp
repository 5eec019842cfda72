// Reading a settings file (one axis's or a machine's): any bytes are either refused with a
// reason, or give 1 to 16 axes in number order, each once, each with a code of the baud-rate
// table; and what is read is written back to a file that reads the same. Input: the file's
// bytes.
#include <string_view>

#include "axis/baud_table.h"
#include "console/settings_file.h"
#include "fuzz_support.h"

namespace {

bool Same(const quorvel::SettingsFile& a, const quorvel::SettingsFile& b) {
  if (a.version != b.version || a.axes.size() != b.axes.size()) {
    return false;
  }
  for (size_t i = 0; i < a.axes.size(); ++i) {
    if (a.axes[i].axis != b.axes[i].axis || a.axes[i].baudCode != b.axes[i].baudCode ||
        a.axes[i].responseDelay != b.axes[i].responseDelay) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quorvel;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string why;
  const auto file = ParseSettingsFile(text, why);
  if (!file) {
    QUORVEL_FUZZ_CHECK(!why.empty());
    return 0;
  }
  QUORVEL_FUZZ_CHECK(why.empty());
  QUORVEL_FUZZ_CHECK(file->version == kAxisFileVersion || file->version == kMachineFileVersion);
  QUORVEL_FUZZ_CHECK(!file->axes.empty() && file->axes.size() <= 16);
  QUORVEL_FUZZ_CHECK(file->version == kMachineFileVersion || file->axes.size() == 1);
  for (size_t i = 0; i < file->axes.size(); ++i) {
    const AxisBackup& entry = file->axes[i];
    QUORVEL_FUZZ_CHECK(entry.axis >= 0 && entry.axis <= 15);
    QUORVEL_FUZZ_CHECK(i == 0 || file->axes[i - 1].axis < entry.axis);
    QUORVEL_FUZZ_CHECK(BaudRowForExactCode(entry.baudCode) != nullptr);
    QUORVEL_FUZZ_CHECK(file->Find(entry.axis) == &entry);
  }

  const std::string written = file->version == kAxisFileVersion
                                  ? BackupText(file->axes.front(), "COM1", "2026-12-13T00:00:00Z")
                                  : MachineText(file->axes, "COM1", "2026-12-13T00:00:00Z");
  std::string again;
  const auto reread = ParseSettingsFile(written, again);
  QUORVEL_FUZZ_CHECK(reread.has_value());
  QUORVEL_FUZZ_CHECK(Same(*file, *reread));
  return 0;
}
