// The download quota's sliding window: what counts inside it and how long until it is below the limit.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "app/limits/download_quota.h"
#include "app/limits/quota_file.h"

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

// What the quota holds goes to its file and comes back in another run at its age: the held
// downloads still in the list, the reached mark, and the bytes still inside the window, however
// many seconds they were counted in (the file merges neighbouring seconds, never making them
// leave the window earlier). A damaged file holds nothing.
TEST(DownloadQuota, TheKeptStateComesBackAtItsAgeAndADamagedFileHoldsNothing) {
  const auto file = std::filesystem::temp_directory_path() / ("quota-kept-" + std::to_string(::getpid()) + ".json");
  const Clock::time_point t0 = Clock::time_point{} + 100h;
  const auto wall0 = std::chrono::system_clock::time_point{} + std::chrono::hours(480'000);
  const auto with_rows = [](app::App& a) {
    for (const std::uint64_t id : {1, 2}) a.items.push_back(app::ListEntry{.item = store::Item{.id = id}});
  };
  {
    app::App a;
    a.clocks = {.steady = [t0] { return t0; }, .wall = [wall0] { return wall0; }};
    a.settings.limits_hours = 1;
    a.quota.file = file;
    with_rows(a);
    a.held_back = {2, 7};
    a.limit_reached = true;
    a.quota.buckets.emplace_back(t0 - 50min, 5 * kMiB);
    for (int s = 600; s > 0; --s) a.quota.buckets.emplace_back(t0 - 10min - std::chrono::seconds(s), 1);
    app::keep_quota_now(a);
  }
  std::ifstream in(file);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const auto kept = app::read_quota_text(text);
  ASSERT_TRUE(kept) << text;
  EXPECT_TRUE(kept->reached);
  EXPECT_EQ(kept->held, (std::vector<std::uint64_t>{2, 7}));
  EXPECT_LE(kept->used.size(), 260u);
  std::uint64_t total = 0;
  for (const auto& [seconds, bytes] : kept->used) total += bytes;
  EXPECT_EQ(total, 5 * kMiB + 600);

  // Twenty minutes later on the wall clock, on a steady clock that started afresh.
  app::App b;
  const Clock::time_point t1 = Clock::time_point{} + 1h;
  b.clocks = {.steady = [t1] { return t1; }, .wall = [wall0] { return wall0 + 20min; }};
  b.quota.file = file;
  with_rows(b);
  b.items[1].item.status = store::DownloadStatus::stopped;
  app::restore_quota(b);
  EXPECT_EQ(b.items[1].item.status, store::DownloadStatus::queued) << "shown as waiting";
  EXPECT_TRUE(b.limit_reached);
  EXPECT_TRUE(b.held_back == std::vector<std::uint64_t>{2});
  EXPECT_EQ(quota::bytes_in_window(b.quota, t1, 1h), 600u) << "the 5 MiB counted 70 minutes ago have left";
  EXPECT_EQ(quota::bytes_in_window(b.quota, t1 + 19min, 1h), 600u);
  EXPECT_EQ(quota::bytes_in_window(b.quota, t1 + 31min, 1h), 0u);
  std::filesystem::remove(file);

  for (const std::string_view damaged : {"", "{", "[]", R"({"held":[-1]})", R"({"used":[[1]]})", R"({"reached":1})"}) {
    SCOPED_TRACE(damaged);
    EXPECT_FALSE(app::read_quota_text(damaged));
  }
  app::App c;
  c.quota.file = file;
  app::restore_quota(c);
  EXPECT_FALSE(c.limit_reached);
  EXPECT_TRUE(c.held_back.empty());
  app::keep_quota_now(c);
  EXPECT_FALSE(std::filesystem::exists(file)) << "a run that counted nothing leaves no file";
}

}  // namespace
