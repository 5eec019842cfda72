// One change quorvelc made to an axis, recorded once: its entry in the JSON answer, its line on
// the screen and its log line are all made from the record.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace quorvel {

struct ChangeRecord {
  int32_t axis = 0;     // renumbering: the new number
  std::string setting;  // "axis", "baudCode", "responseDelay"
  nlohmann::ordered_json old;                  // what the axis held; null when unknown
  nlohmann::ordered_json written;              // what was sent
  nlohmann::ordered_json readBack = nullptr;   // what the axis holds after; null when unread
  std::string outcome;  // "verified", "not kept", "refused E…", "read-back failed", …
};

// {"axis", "setting", "old", "new", "readBack", "outcome"}: the JSON list's entry, and a log
// line's fields after its header.
nlohmann::ordered_json ChangeFields(const ChangeRecord& change);
// "baudCode of axis 3: 19 -> 20, read back 20: verified"
std::string ChangeLine(const ChangeRecord& change);

}  // namespace quorvel
