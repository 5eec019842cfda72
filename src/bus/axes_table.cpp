/*
 * Reads the library's table and scans it by two rules, which part only on entries that are neither
 * 0 nor kNoAxis.
 */
#include "bus/axes_table.h"

#include <cstddef>

namespace quorvel {
namespace {
// One less than the table's length, so that whatever the library writes into the seventeenth entry
// never counts as an axis.
constexpr int32_t kAxesOnABus = 16;
}  // namespace

AxesTable ReadAxesTable(const ZvntApi& api) {
  AxesTable table{};
  table.fill(kNoAxis);
  api.get_axes(table.data());
  return table;
}

bool AnAxisAnswered(const AxesTable& table) {
  for (int32_t axis = 0; axis < kAxesOnABus; ++axis) {
    if (table[static_cast<size_t>(axis)] == 0) {
      return true;
    }
  }
  return false;
}

std::vector<int32_t> AxesNotMarkedAbsent(const AxesTable& table) {
  std::vector<int32_t> axes;
  for (int32_t axis = 0; axis < kAxesOnABus; ++axis) {
    if (table[static_cast<size_t>(axis)] != kNoAxis) {
      axes.push_back(axis);
    }
  }
  return axes;
}

}  // namespace quorvel
