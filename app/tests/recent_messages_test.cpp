#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "app/record/recent_messages.h"

namespace {

TEST(RecentMessages, TheFiftyFirstDropsTheOldest) {
  std::deque<app::RecentMessage> list;
  for (int i = 1; i <= 51; ++i) app::push_recent(list, {i, "message " + std::to_string(i)});
  ASSERT_EQ(list.size(), 50U);
  EXPECT_EQ(list.front(), (app::RecentMessage{2, "message 2"}));
  EXPECT_EQ(list.back(), (app::RecentMessage{51, "message 51"}));
}

TEST(RecentMessages, TimesAreWholeSecondsSince1970OrNone) {
  using namespace std::chrono;
  const system_clock::time_point epoch{};
  EXPECT_EQ(app::seconds_since_1970(epoch), 0);
  EXPECT_EQ(app::seconds_since_1970(epoch + 1999ms), 1);
  EXPECT_EQ(app::seconds_since_1970(epoch + seconds(1'766'000'000)), 1'766'000'000);
  EXPECT_EQ(app::seconds_since_1970(epoch - 1s), std::nullopt);
}

}  // namespace
