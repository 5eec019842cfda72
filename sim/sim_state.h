// The state file: what the axes keep over a restart of the tool (each axis's stored number
// and stored device memory), as one text line per axis that has stored at least once.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "device.h"

namespace zvntsim {

inline constexpr std::string_view kStateFileName = "zvntsim.state";

struct StoredAxis {
  int port = 0;      // 0 for COM1
  int identity = 0;  // the axis number the config gives it
  int number = 0;    // the stored axis number
  Memory memory;
};

struct StateResult {
  std::vector<StoredAxis> axes;
  std::vector<std::string> notes;
};

std::string formatState(const std::vector<StoredAxis>& axes);
StateResult parseState(std::string_view text);

}  // namespace zvntsim
