// The download quota's sliding window: what counts inside it and how long until it is below the limit.
#include <gtest/gtest.h>

#include "app/limits/download_quota.h"

namespace {

using namespace std::chrono_literals;
using Clock = quota::Clock;
constexpr std::uint64_t kMiB = 1'048'576;

TEST(DownloadQuota, CountsOnlyTheWindowAndWaitsForTheOldestToLeave) {
  const Clock::time_point t0{};
  app::QuotaTracker empty;
  EXPECT_EQ(quota::bytes_in_window(empty, t0 + 1h, 1h), 0u);
  EXPECT_EQ(quota::wait_until_below(empty, t0 + 1h, kMiB, 1h), Clock::duration::zero());

  app::QuotaTracker q;
  q.buckets = {{t0, 300 * kMiB}, {t0 + 10min, 300 * kMiB}, {t0 + 20min, 100 * kMiB}};
  EXPECT_EQ(quota::bytes_in_window(q, t0 + 30min, 1h), 700 * kMiB);
  // 700 is not below 500; without the oldest 400 is, so the wait ends when the oldest leaves.
  EXPECT_EQ(quota::wait_until_below(q, t0 + 30min, 500 * kMiB, 1h), 30min);
  // Exactly at the limit is not below it: the second bucket has to leave too.
  EXPECT_EQ(quota::wait_until_below(q, t0 + 30min, 400 * kMiB, 1h), 40min);
  EXPECT_EQ(quota::wait_until_below(q, t0 + 30min, 701 * kMiB, 1h), Clock::duration::zero());
  // A bucket exactly the window old is dropped and not counted.
  EXPECT_EQ(quota::bytes_in_window(q, t0 + 1h, 1h), 400 * kMiB);
  EXPECT_EQ(q.buckets.size(), 2u);
  // A clock reading before a bucket counts it as new.
  EXPECT_EQ(quota::bytes_in_window(q, t0, 1h), 400 * kMiB);
}

}  // namespace
