// The figures of a bus health check: round-trip times summed up as percentiles and drawn as a
// histogram a person reads at a glance in an 80-column console. Portable, so that the figures
// are tested natively; the clock that gives the times is the system's.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvel {

// A counter that only goes forward, and how many of its ticks make a second.
class TickClock {
 public:
  virtual ~TickClock() = default;
  virtual uint64_t Now() = 0;
  virtual uint64_t PerSecond() = 0;
};

double TicksToMs(uint64_t ticks, uint64_t perSecond);

struct RoundTrips {
  double minMs = 0;
  double medianMs = 0;
  double p90Ms = 0;
  double p99Ms = 0;
  double maxMs = 0;
};

// The value at `percent` (above 0, at most 100) of sorted times by the nearest rank: always one
// of the times measured, never one made up between two.
double NearestRank(const std::vector<double>& sorted, double percent);
// None for no times at all.
std::optional<RoundTrips> Summarize(std::vector<double> timesMs);

struct Bucket {
  double fromMs = 0;
  double toMs = 0;  // the last bucket includes it, the others do not
  uint32_t count = 0;
};

// Equal widths from the least to the greatest time; one bucket when they are all the same.
std::vector<Bucket> Histogram(const std::vector<double>& timesMs, size_t buckets = 8);
// One line per bucket: its bounds in ms (3 to 5 decimals, as many as tell neighbours apart), a bar of '#' scaled to the largest bucket (a bucket
// with any time has at least one '#') and its count; no line is wider than 79 characters.
std::vector<std::string> HistogramLines(const std::vector<Bucket>& buckets, size_t barWidth = 40);

// "0.125": milliseconds to the microsecond, as the text and the JSON give them.
double RoundToMicroseconds(double ms);
std::string MsText(double ms);

}  // namespace quorvel
