// Which queries a lossy bus loses and how long each takes: drawn from a small generator of our
// own, so that a test that names a seed sees the same bus every run, on every compiler.
#pragma once

#include <cstdint>
#include <optional>

namespace zvntsim {

// xorshift64*: small, fast and the same sequence everywhere.
class Xorshift64 {
 public:
  explicit Xorshift64(uint64_t seed) : state_(seed == 0 ? kZeroSeed : seed) {}
  uint64_t next();
  // A number from 0 to bound - 1 (0 when bound is 0).
  uint64_t below(uint64_t bound);

 private:
  static constexpr uint64_t kZeroSeed = 0x9E3779B97F4A7C15ull;  // xorshift never leaves 0
  uint64_t state_;
};

struct QueryTime {
  int64_t minMs = 0;
  int64_t maxMs = 0;
};

// What the config asks of the queries ("Q1") that reach an axis.
struct QueryHabits {
  int losePercent = 0;                 // 0 to 100
  std::optional<QueryTime> time;       // none: a query takes no time of its own
  uint64_t seed = 1;
};

struct QueryFate {
  bool lost = false;
  int64_t timeMs = 0;
};

// Each query draws, in this order, whether it is lost (only when some are) and its time (only
// when a range is given): a test replays the same draws to know which ones are lost.
class QueryLuck {
 public:
  explicit QueryLuck(const QueryHabits& habits) : habits_(habits), generator_(habits.seed) {}
  QueryFate draw();

 private:
  QueryHabits habits_;
  Xorshift64 generator_;
};

}  // namespace zvntsim
