// A quick run of clicks on a control that opens a window: the window takes the keyboard back
// from the opener when it shows, also when a busy machine shows it late.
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
    clicks.given();
    EXPECT_EQ(clicks.due(220), std::nullopt) << "given once";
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
    SCOPED_TRACE("a press elsewhere ends the run");
    OpenerClicks clicks = double_clicked();
    clicks.not_shown_yet(300);
    clicks.pressed(OpenerPress{.window = kMain, .control = 99, .time = 400, .clicks = 1});
    EXPECT_EQ(clicks.due(420), std::nullopt);
  }
}

}  // namespace
