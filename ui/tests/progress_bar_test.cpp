// The progress rules: the activity bar's sweep, and the "blocks" skin's blocks on their grid cut by
// the segment's ends.
#include "ui/controls/progress_bar.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// With the first argument true the time plays no part, so 99 seconds changes nothing. A fraction
// of -0.5 gives an empty segment and 2 a full one.
TEST(ActivitySegment, DeterminateIsTheClampedFraction) {
  EXPECT_EQ(winui::activity_segment(true, 0.25f, 99), (std::pair{0.0f, 0.25f}));
  EXPECT_EQ(winui::activity_segment(true, -0.5f, 0), (std::pair{0.0f, 0.0f}));
  EXPECT_EQ(winui::activity_segment(true, 2, 0), (std::pair{0.0f, 1.0f}));
}

TEST(ActivitySegment, SweepsOncePerCycle) {
  struct Case {
    const char* name;
    double seconds;
    float from, to;
  };
  // The wanted ends follow a head that travels 1.4 bar lengths per cycle with a tail 0.4 behind
  // it, both held within 0..1. At 1.2 of 1.4 the head has stopped at 1 and the tail is at 0.8.
  const double cycle = 1 / 0.6;
  const Case cases[] = {
      {"empty at the start", 0, 0, 0},
      {"40 % long after 0.4 of 1.4", cycle * 0.4 / 1.4, 0, 0.4f},
      {"crossing", cycle * 0.9 / 1.4, 0.5f, 0.9f},
      {"shrinking against the right end", cycle * 1.2 / 1.4, 0.8f, 1},
      {"the next cycle starts empty", cycle * 2, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fraction 0.7 must leave no trace in a sweep: no wanted value depends on it.
    const auto [f, e] = winui::activity_segment(false, 0.7f, c.seconds);
    EXPECT_NEAR(f, c.from, 1e-3);
    EXPECT_NEAR(e, c.to, 1e-3);
  }
}

// A block and its gap make a pitch of 8, so blocks start at 0, 8, 16, 24 and 32 wherever the
// segment begins. A segment from 3 to 10 keeps 3..6 of the first and 8..10 of the second.
TEST(ProgressBlocks, OnAFixedGridCutByTheSegment) {
  using Blocks = std::vector<std::pair<float, float>>;
  struct Case {
    const char* name;
    float k, l;
    Blocks want;
  };
  // Blocks 6 long with 2 gaps on an inner span of 40.
  const Case cases[] = {
      {"from the start, ending inside a block", 0, 19, {{0, 6}, {8, 14}, {16, 19}}},
      {"starting inside a block", 3, 10, {{3, 6}, {8, 10}}},
      {"ending in a gap", 0, 7, {{0, 6}}},
      {"the whole span", 0, 40, {{0, 6}, {8, 14}, {16, 22}, {24, 30}, {32, 38}}},
      {"empty", 5, 5, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(winui::progress_blocks(c.k, c.l, 40, 6, 2), c.want);
  }
}

}  // namespace
