// The library calls that make up the work on one axis, without any window: the query, the
// read-back, a write followed by "V5", the renumbering. The axis window and the console
// companion are both built on these, so both send exactly the same calls.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "axis/axis_commands.h"
#include "bus/zvnt_api.h"

namespace quorvel {

// What an axis holds, as far as a read-back got: the baud-rate code is read before the delay.
struct ReadBack {
  std::optional<int32_t> baudCode;
  std::optional<int32_t> responseDelay;
  bool complete() const { return baudCode.has_value() && responseDelay.has_value(); }
};

// How far a change got.
enum class ChangeStep { Done, WriteRefused, StoreRefused, ReadBackFailed };

struct ChangeResult {
  ChangeStep step = ChangeStep::Done;
  ReadBack readBack;  // what the read-back found, when it ran
};

class AxisSteps {
 public:
  explicit AxisSteps(const ZvntApi& api) : api_(api) {}

  // The axes that answered the search, by the list's rule (AxesNotMarkedAbsent).
  std::vector<int32_t> AnsweringAxes() const;
  // "Q1": the axis accepts it when it is there.
  bool Query(int32_t axis) const;
  // "Q1", with the library's own result: 1 answered, 0 refused, anything else a failure.
  int32_t SendQuery(int32_t axis) const;
  // With `reload`, the axis's parameters are loaded first; a refused load reads nothing.
  ReadBack Read(int32_t axis, bool reload) const;
  bool Store(int32_t axis) const;
  // The value written to `address`, "V5", then the reload and read-back.
  ChangeResult WriteStoreReadBack(int32_t axis, int32_t address, int32_t value) const;
  // The renumbering command with the new number's digit as typed, then the library's exchange;
  // neither result tells anything (the second "V5" to the new number does). ChangeAxisNumber
  // runs this and the next as one change.
  void Renumber(int32_t axis, char newDigit, int32_t newAxis) const;
  // After a renumbering: "V5" twice to the new number, then the reload and read-back.
  ChangeResult StoreRenumbered(int32_t newAxis) const;

 private:
  // "V5", then the reload and read-back.
  ChangeResult StoreAndReadBack(int32_t axis) const;

  const ZvntApi& api_;
};

}  // namespace quorvel
