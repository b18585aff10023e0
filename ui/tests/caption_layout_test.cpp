// The caption bar's layout per look (button cells from the end edge, their widths and margin, the
// icon's cell, the title's room and place), mirrored right-to-left, and the answers of the frame's
// hit test for points of a window that draws its own caption.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "ui/window/caption_bar.h"
#include "ui/window/frame_regions.h"

namespace {

using window::CaptionButton;
using window::CaptionButtonRequest;
using window::FrameHit;
using widgets::RectF;

constexpr RectF kBar{0, 0, 600, 32};
constexpr std::array<CaptionButtonRequest, 3> kMainButtons{
    {{CaptionButton::close}, {CaptionButton::maximise}, {CaptionButton::minimise}}};

TEST(CaptionLayout, ButtonsRunFromTheEndEdgeWithEachLooksWidthsAndMargin) {
  struct Case {
    std::uint8_t look;
    const char* name;
    float close, other, margin;
    bool icon;
  };
  const Case cases[] = {
      {0, "system", 46, 46, 0, true}, {1, "metro", 46, 46, 0, true},  {2, "adwaita", 30, 30, 4, false},
      {3, "breeze", 26, 26, 4, true}, {4, "luna", 23, 23, 5, true},   {5, "aero", 46, 27, 6, true},
      {6, "aqua", 23, 23, 8, false},
  };
  for (const Case& c : cases) {
    for (const bool rtl : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (rtl ? " right-to-left" : ""));
      const window::CaptionLayout l = window::layout_caption(c.look, kBar, kMainButtons, rtl);
      ASSERT_EQ(l.buttons.size(), 3u);
      // Close at the end edge less the margin, then Maximize, then Minimize towards the title.
      const float widths[] = {c.close, c.other, c.other};
      float edge = c.margin;
      for (std::size_t i = 0; i < 3; ++i) {
        const RectF& b = l.buttons[i];
        const RectF want = rtl ? RectF{edge, 0, edge + widths[i], 32} : RectF{600 - edge - widths[i], 0, 600 - edge, 32};
        EXPECT_EQ(b, want) << "button " << i;
        edge += widths[i];
      }
      EXPECT_EQ(l.buttons_extent, edge);
      if (c.icon) {
        EXPECT_EQ(l.icon, rtl ? RectF(568, 0, 600, 32) : RectF(0, 0, 32, 32));
        EXPECT_EQ(l.title_offset, 32);
      } else {
        EXPECT_EQ(l.icon, RectF(0, 0, 0, 0)) << "no icon: an empty cell at the bar's corner";
        EXPECT_EQ(l.title_offset, 12);
      }
    }
  }
}

TEST(CaptionLayout, TheTitleGoesAfterTheIconOrCentredClearOfIconAndButtons) {
  struct Case {
    std::uint8_t look;
    bool rtl;
    float width;
    float left;
  };
  // metro: icon 32, buttons 138; luna: icon 32, buttons 74; adwaita: no icon (12), buttons 94.
  const Case cases[] = {
      {4, false, 100, 32},   // after the icon
      {4, true, 100, 468},   // right-aligned 32 from the right edge
      {1, false, 100, 250},  // centred on the bar
      {1, false, 400, 62},   // too wide to centre: kept clear of the buttons (138 from the right)
      {1, true, 100, 250},
      {1, true, 400, 138},   // the buttons at the left: kept clear of them
      {2, true, 480, 94},    // no icon (12 at the right), the buttons' 94 at the left
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "look " << int(c.look) << (c.rtl ? " rtl" : "") << " width " << c.width);
    const window::CaptionLayout l = window::layout_caption(c.look, kBar, kMainButtons, c.rtl);
    EXPECT_EQ(window::title_left(c.look, kBar, l, c.width, c.rtl), c.left);
  }
  // The room: the bar less the icon's offset, the buttons and margin, and 12.
  EXPECT_EQ(window::title_room(kBar, window::layout_caption(1, kBar, kMainButtons, false)), 600 - 32 - 138 - 12);
  EXPECT_EQ(window::title_room(kBar, window::layout_caption(2, kBar, kMainButtons, false)), 600 - 12 - 94 - 12);
  EXPECT_EQ(window::title_room({0, 0, 150, 32}, window::layout_caption(1, {0, 0, 150, 32}, kMainButtons, false)), 0)
      << "never below 0";
}

TEST(CaptionLayout, TheAeroCloseButtonAloneIsWide) {
  const std::array<CaptionButtonRequest, 2> dialog{{{CaptionButton::minimise}, {CaptionButton::close}}};
  const window::CaptionLayout l = window::layout_caption(5, kBar, dialog, false);
  EXPECT_EQ(l.buttons[0], RectF(600 - 6 - 27, 0, 600 - 6, 32)) << "the first cell has the other width";
  EXPECT_EQ(l.buttons[1], RectF(600 - 6 - 27 - 46, 0, 600 - 6 - 27, 32));
}

TEST(FrameHitTest, CaptionButtonsIconEdgesAndClientArea) {
  window::FrameRegions r;
  r.buttons = {{754, 0, 800, 32}, {708, 0, 754, 32}};
  r.icon = {0, 0, 32, 32};
  r.caption_height = 32;
  r.maximise_index = 1;
  struct Case {
    int x, y, border;
    FrameHit want;
  };
  const Case cases[] = {
      {400, 10, 0, FrameHit::caption},
      {400, 31, 0, FrameHit::caption},
      {400, 32, 0, FrameHit::client},  // the band ends at its height
      {760, 10, 0, FrameHit::client},  // a button inside the band is the program's
      {720, 0, 0, FrameHit::client},
      {10, 10, 0, FrameHit::icon},
      {400, 300, 0, FrameHit::client},
      {799, 599, 0, FrameHit::client},  // not resizable: no edges
      // A resizable window: the edges first, corners twice the band along each side.
      {400, 2, 5, FrameHit::resize_top},
      {400, 5, 5, FrameHit::caption},
      {2, 300, 5, FrameHit::resize_left},
      {797, 300, 5, FrameHit::resize_right},
      {400, 597, 5, FrameHit::resize_bottom},
      {8, 2, 5, FrameHit::resize_top_left},
      {2, 8, 5, FrameHit::resize_top_left},
      {797, 2, 5, FrameHit::resize_top_right},
      {791, 598, 5, FrameHit::resize_bottom_right},
      {2, 595, 5, FrameHit::resize_bottom_left},
      {12, 2, 5, FrameHit::resize_top},  // past the corner's reach
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "(" << c.x << ", " << c.y << ") border " << c.border);
    EXPECT_EQ(window::hit_test_frame(r, c.x, c.y, 800, 600, c.border), c.want);
  }
  EXPECT_EQ(window::hit_test_frame({}, 10, 10, 800, 600, 0), FrameHit::client) << "no caption drawn";
}

}  // namespace
