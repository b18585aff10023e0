// The video window's button widths and the places of a right-aligned row.
#include <gtest/gtest.h>

#include "windows/video/button_widths.h"

namespace {

TEST(VideoButtonWidths, MinimumCaptionPlusSixteenAndMaximum) {
  const struct {
    float caption, minimum, maximum, want;
  } cases[] = {
      {40, 90, 160, 90},      // fits with room
      {86, 90, 160, 90},      // exactly minimum - 4
      {86.5f, 90, 160, 103},  // 102.5 rounded up
      {200, 90, 160, 160},    // capped
  };
  for (const auto& c : cases) {
    EXPECT_EQ(videodlg::caption_button_width(c.caption, c.minimum, c.maximum), c.want) << c.caption;
  }
}

TEST(VideoButtonWidths, RightAlignedRowEndsAt489WithGapsOf8) {
  const float widths[] = {105, 73, 73};
  const auto lefts = videodlg::right_aligned_lefts(497, widths);
  ASSERT_EQ(lefts.size(), 3u);
  EXPECT_EQ(lefts[2], 416);  // ends at 489
  EXPECT_EQ(lefts[1], 335);
  EXPECT_EQ(lefts[0], 222);
}

}  // namespace
