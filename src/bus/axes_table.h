// The table the library fills after a search, and the two rules it is read by. Both live here,
// below the axis, because the search itself applies one of them.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "bus/zvnt_api.h"

namespace quorvel {

// Entry i is axis i (0 to F); the library may write one entry more.
using AxesTable = std::array<int16_t, 17>;

// The library's table, read into one that starts as "no axis" everywhere: an entry the library
// leaves alone (a refused call fills nothing) must not read as an answering axis. The call's
// result is not examined.
AxesTable ReadAxesTable(const ZvntApi& api);

// The search's rule: the bus has an axis when some entry is 0, the library's mark for an axis
// that answered; -1 marks an absent one, and any other value is no answer.
bool AnAxisAnswered(const AxesTable& table);

// The list's rule: every axis whose entry is not the library's -1 for "absent", a strange value
// included. Both programs list, count and address axes by it, so that they show the user what
// the library reported rather than hide an axis; the search's stricter rule only decides
// whether there is a bus to work with.
std::vector<int32_t> AxesNotMarkedAbsent(const AxesTable& table);

}  // namespace quorvel
