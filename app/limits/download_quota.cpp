/*
 * Measures a sliding window over time-stamped byte counts, which must stand oldest first because
 * both functions work from the front.
 */
#include "app/limits/download_quota.h"

#include <algorithm>

namespace quota {

std::uint64_t bytes_in_window(app::QuotaTracker& quota, Clock::time_point now, Clock::duration window) {
  // A bucket dated ahead of `now` has age zero and still counts.
  const auto age = [&](Clock::time_point at) { return now > at ? now - at : Clock::duration::zero(); };
  while (!quota.buckets.empty() && age(quota.buckets.front().first) >= window) quota.buckets.pop_front();
  std::uint64_t total = 0;
  for (const auto& bucket : quota.buckets) total += bucket.second;
  return total;
}

Clock::duration wait_until_below(app::QuotaTracker& quota, Clock::time_point now, std::uint64_t limit,
                                 Clock::duration window) {
  std::uint64_t total = bytes_in_window(quota, now, window);
  if (total < limit) return Clock::duration::zero();
  for (const auto& [at, bytes] : quota.buckets) {
    // With a limit of 100 and a window of 60 minutes, buckets of 60 bytes aged 50 minutes and 50
    // bytes aged 10 make 110. Without the first, 50 remain, so the wait is the 10 minutes until it
    // leaves.
    total -= bytes;
    if (total < limit) return std::max(at + window - now, Clock::duration::zero());
  }
  return Clock::duration::zero();
}

}  // namespace quota
