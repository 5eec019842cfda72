#include "console/ping_figures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace quorvel {

double TicksToMs(uint64_t ticks, uint64_t perSecond) {
  if (perSecond == 0) {
    return 0;
  }
  // Whole seconds apart from the rest: a counter of 10 MHz overflows no 64-bit product this way.
  const uint64_t seconds = ticks / perSecond;
  const uint64_t rest = ticks % perSecond;
  return static_cast<double>(seconds) * 1000.0 +
         static_cast<double>(rest) * 1000.0 / static_cast<double>(perSecond);
}

double NearestRank(const std::vector<double>& sorted, double percent) {
  if (sorted.empty()) {
    return 0;
  }
  const double rank = std::ceil(percent / 100.0 * static_cast<double>(sorted.size()));
  const auto index = static_cast<size_t>(std::clamp(rank, 1.0, static_cast<double>(sorted.size())));
  return sorted[index - 1];
}

std::optional<RoundTrips> Summarize(std::vector<double> timesMs) {
  if (timesMs.empty()) {
    return std::nullopt;
  }
  std::sort(timesMs.begin(), timesMs.end());
  RoundTrips trips;
  trips.minMs = timesMs.front();
  trips.medianMs = NearestRank(timesMs, 50);
  trips.p90Ms = NearestRank(timesMs, 90);
  trips.p99Ms = NearestRank(timesMs, 99);
  trips.maxMs = timesMs.back();
  return trips;
}

std::vector<Bucket> Histogram(const std::vector<double>& timesMs, size_t buckets) {
  if (timesMs.empty() || buckets == 0) {
    return {};
  }
  const auto [low, high] = std::minmax_element(timesMs.begin(), timesMs.end());
  if (*low == *high) {
    return {Bucket{*low, *high, static_cast<uint32_t>(timesMs.size())}};
  }
  const double width = (*high - *low) / static_cast<double>(buckets);
  std::vector<Bucket> out(buckets);
  for (size_t i = 0; i < buckets; ++i) {
    out[i].fromMs = *low + width * static_cast<double>(i);
    out[i].toMs = i + 1 == buckets ? *high : *low + width * static_cast<double>(i + 1);
  }
  for (double time : timesMs) {
    const auto index = static_cast<size_t>((time - *low) / width);
    ++out[std::min(index, buckets - 1)].count;
  }
  return out;
}

// Enough decimals that the bounds of neighbouring buckets differ (a bus that answers within
// microseconds too), from 3 to 5.
int BoundDecimals(const std::vector<Bucket>& buckets) {
  double narrowest = 0;
  for (const Bucket& bucket : buckets) {
    const double width = bucket.toMs - bucket.fromMs;
    if (width > 0 && (narrowest == 0 || width < narrowest)) {
      narrowest = width;
    }
  }
  if (narrowest == 0) {
    return 3;
  }
  return static_cast<int>(std::clamp(std::ceil(-std::log10(narrowest)), 3.0, 5.0));
}

std::vector<std::string> HistogramLines(const std::vector<Bucket>& buckets, size_t barWidth) {
  uint32_t largest = 0;
  for (const Bucket& bucket : buckets) {
    largest = std::max(largest, bucket.count);
  }
  const int decimals = BoundDecimals(buckets);
  const int width = 6 + decimals;
  std::vector<std::string> lines;
  for (const Bucket& bucket : buckets) {
    size_t bar = largest == 0 ? 0 : static_cast<size_t>(bucket.count) * barWidth / largest;
    if (bucket.count > 0 && bar == 0) {
      bar = 1;
    }
    char bounds[64];
    std::snprintf(bounds, sizeof bounds, "%*.*f - %*.*f ms ", width, decimals, bucket.fromMs,
                  width, decimals, bucket.toMs);
    lines.push_back(std::string(bounds) + std::string(bar, '#') + std::string(barWidth - bar, ' ') +
                    " " + std::to_string(bucket.count));
  }
  return lines;
}

double RoundToMicroseconds(double ms) { return std::round(ms * 1000.0) / 1000.0; }

std::string MsText(double ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", ms);
  return text;
}

}  // namespace quorvel
