// A quick run of clicks on a control that opens a window: the window takes the keyboard back
// from the opener when it shows, also when a busy machine shows it late, and again when the window
// manager hands the opener the keyboard for a press of the run it handled late.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "ui/window/internal/opener_clicks.h"

namespace {

using window::internal::OpenerClicks;
using window::internal::OpenerPress;

constexpr std::uint64_t kMain = 1, kOpened = 7;
constexpr std::uint32_t kButton = 42;

// A double click on the main window's button at 0 ms; the window it opens is made at 50 ms, and the
// second press lands on the main window at 140 ms.
OpenerClicks double_clicked() {
  OpenerClicks clicks;
  clicks.pressed(OpenerPress{.window = kMain, .control = kButton, .time = 0, .clicks = 1});
  clicks.opened(kOpened, kMain, true, 50);
  clicks.pressed(OpenerPress{.window = kMain, .control = kButton, .time = 140, .clicks = 2});
  return clicks;
}

TEST(OpenerClicks, TheOpenedWindowTakesTheKeyboardWhenItShowsLate) {
  {
    SCOPED_TRACE("shown at once");
    OpenerClicks clicks = double_clicked();
    EXPECT_EQ(clicks.due(200), kOpened);
    EXPECT_FALSE(clicks.was_given());
    clicks.given(200);
    EXPECT_TRUE(clicks.was_given());
    EXPECT_EQ(clicks.opener(), kMain);
    EXPECT_EQ(clicks.due(900), kOpened) << "watched for the opener getting it back";
    EXPECT_EQ(clicks.due(200 + OpenerClicks::kOpenedWithin + 1), std::nullopt) << "the run is over";
  }
  {
    SCOPED_TRACE("given late: watched for a while after it took the keyboard");
    OpenerClicks clicks = double_clicked();
    clicks.not_shown_yet(2000);
    clicks.given(2500);
    EXPECT_EQ(clicks.due(2500 + OpenerClicks::kOpenedWithin - 10), kOpened);
    EXPECT_EQ(clicks.due(2500 + OpenerClicks::kOpenedWithin + 1), std::nullopt);
  }
  {
    SCOPED_TRACE("a third press of the run after it was given: watched from that press");
    OpenerClicks clicks = double_clicked();
    clicks.given(200);
    clicks.pressed(OpenerPress{.window = kMain, .control = kButton, .time = 700, .clicks = 3});
    EXPECT_EQ(clicks.due(700 + OpenerClicks::kOpenedWithin - 10), kOpened);
    EXPECT_TRUE(clicks.was_given());
  }
  {
    SCOPED_TRACE("a press elsewhere after it was given ends the watch");
    OpenerClicks clicks = double_clicked();
    clicks.given(200);
    clicks.pressed(OpenerPress{.window = kMain, .control = 99, .time = 400, .clicks = 1});
    EXPECT_EQ(clicks.due(420), std::nullopt);
    EXPECT_FALSE(clicks.was_given());
  }
  {
    SCOPED_TRACE("not on the screen for 3 s: still due once it shows");
    OpenerClicks clicks = double_clicked();
    for (std::uint32_t now = 160; now <= 3000; now += 20) {
      ASSERT_EQ(clicks.due(now), kOpened) << now;
      clicks.not_shown_yet(now);
    }
  }
  {
    SCOPED_TRACE("never shown: given up past the bound");
    OpenerClicks clicks = double_clicked();
    std::uint32_t now = 160;
    for (; now <= 20000 && clicks.due(now); now += 20) clicks.not_shown_yet(now);
    EXPECT_GT(now, OpenerClicks::kShownWithin);
    EXPECT_LE(now, OpenerClicks::kShownWithin + OpenerClicks::kOpenedWithin + 100);
  }
  {
    SCOPED_TRACE("shown but not asked again: the time from the press holds");
    OpenerClicks clicks = double_clicked();
    EXPECT_EQ(clicks.due(140 + OpenerClicks::kOpenedWithin + 1), std::nullopt);
  }
  {
    SCOPED_TRACE("the next press lands on the opened window, which opened under the pointer");
    OpenerClicks clicks;
    clicks.pressed(OpenerPress{.window = kMain, .control = kButton, .time = 0, .clicks = 1});
    clicks.opened(kOpened, kMain, true, 50);
    EXPECT_EQ(clicks.due(60), std::nullopt) << "one click: the window manager's choice stands";
    clicks.pressed(OpenerPress{.window = kOpened, .control = 5, .time = 250, .clicks = 1});
    EXPECT_EQ(clicks.due(260), kOpened);
    clicks.given(260);
    EXPECT_EQ(clicks.due(260 + OpenerClicks::kOpenedWithin - 10), kOpened);
    clicks.pressed(OpenerPress{.window = kOpened, .control = 5, .time = 5000, .clicks = 1});
    EXPECT_EQ(clicks.due(5010), std::nullopt) << "a press in it long after is no part of the run";
  }
  {
    SCOPED_TRACE("a press elsewhere ends the run");
    OpenerClicks clicks = double_clicked();
    clicks.not_shown_yet(300);
    clicks.pressed(OpenerPress{.window = kMain, .control = 99, .time = 400, .clicks = 1});
    EXPECT_EQ(clicks.due(420), std::nullopt);
  }
}

}  // namespace
