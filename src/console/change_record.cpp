/*
 * Renders a change record as ordered JSON fields and as one readable line. The values are JSON of
 * varying type, so the line passes them through JsonText and needs no case for numbers, strings or
 * null.
 */
#include "console/change_record.h"

#include "axis/axis_text.h"
#include "console/json_text.h"

namespace quorvel {

nlohmann::ordered_json ChangeFields(const ChangeRecord& change) {
  return {{"axis", ToUtf8(AxisNumberText(change.axis))},
          {"setting", change.setting},
          {"old", change.old},
          {"new", change.written},
          {"readBack", change.readBack},
          {"outcome", change.outcome}};
}

std::string ChangeLine(const ChangeRecord& change) {
  return change.setting + " of axis " + ToUtf8(AxisNumberText(change.axis)) + ": " +
         JsonText(change.old) + " -> " + JsonText(change.written) + ", read back " +
         JsonText(change.readBack) + ": " + change.outcome;
}

}  // namespace quorvel
