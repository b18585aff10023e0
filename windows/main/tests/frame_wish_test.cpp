#include "windows/main/frame_wish.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;

// The App's wishes as the window reads them, a moment (or a slow frame) after they were made.
TEST(FrameWish, ShortWishesRepaintAndStepWishesOnlyTick) {
  struct Case {
    const char* what;
    std::chrono::steady_clock::duration left;
    bool tick;
  };
  const Case cases[] = {
      {"a repaint due now", 0ms, false},
      {"a repaint already late", -40ms, false},
      {"the quarter second of a running download", 250ms, false},
      {"a one-second wish read at once", 1s, true},
      {"a one-second wish read a moment later", 1s - 3ms, true},
      {"a one-second wish read after a slow frame", 1s - 300ms, true},
      {"the two-second step", 2s, true},
      {"the first update check", 5s, true},
  };
  for (const Case& c : cases) EXPECT_EQ(mainwin::tick_only(c.left), c.tick) << c.what;
}

}  // namespace
