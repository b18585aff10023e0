// The rules a dialog window is sized, placed and scrolled by: the fit to the monitor with room for
// a scroll bar, the centring kept inside the work area, a cascade's steps, the pane's bars and
// origin in both writing directions, and the table of dialogs.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "ui/dialog/dialog_runner.h"
#include "ui/dialog/dialog_table.h"
#include "ui/dialog/scroll_pane.h"

namespace {

TEST(DialogFit, ShrinksToTheMonitorWithRoomForTheBarAcross) {
  struct Case {
    window::SizeF wanted;
    std::optional<window::SizeF> work;
    window::SizeF fitted;
  };
  const Case cases[] = {
      {{400, 96}, window::SizeF{1264, 760}, {400, 96}},     // fits
      {{400, 761}, window::SizeF{1264, 760}, {417, 760}},   // 1 pt too tall: the vertical bar's width added
      {{1300, 200}, window::SizeF{1264, 760}, {1264, 217}}, // too wide: the horizontal bar's height added
      {{1300, 900}, window::SizeF{1264, 760}, {1264, 760}}, // both
      {{300, 300}, window::SizeF{100, 80}, {120, 120}},     // a tiny monitor still gives 120 x 120
      {{500, 400}, std::nullopt, {500, 400}},       // no monitor answers: as wanted
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.wanted.width << "x" << c.wanted.height);
    EXPECT_EQ(dialog::fit_size(c.wanted, c.work), c.fitted);
  }
}

TEST(DialogFit, CentresOnTheParentAndStaysInsideTheWorkArea) {
  const window::RectF work{0, 0, 1280, 800};
  struct Case {
    window::SizeF centre, size;
    std::optional<window::RectF> work;
    float zoom;
    window::SizeF at;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      // The frame the window manager adds (6 wide, 29 high) is centred with the window.
      {{640, 400}, {260, 80}, work, 1, {507, 346}},
      {{641, 401}, {261, 81}, work, 1, {508, 346}},     // halves round away from zero
      {{1250, 400}, {260, 80}, work, 1, {1004, 346}},   // kept 16 pt off the right edge
      {{1250, 790}, {260, 80}, work, 2, {1012, 700}},   // the allowance scales down with the zoom
      {{10, 10}, {260, 80}, work, 1, {0, 0}},           // never left of or above the work area
      {{640, 400}, {2000, 80}, work, 1, {0, 346}},      // wider than the area: its left edge
      {{640, 400}, {260, 80}, std::nullopt, 1, {507, 346}},
      {{640, 400}, {260, 80}, window::RectF{0, 0, nan, nan}, 1, {507, 346}},  // a limit that is no number is skipped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.centre.width << "," << c.centre.height << " zoom " << c.zoom);
    EXPECT_EQ(dialog::centred_position(c.centre, c.size, c.work, c.zoom), c.at);
  }
}

TEST(DialogFit, ACascadeStepsDownAndRightAndWrapsInsideTheWorkArea) {
  const window::RectF work{0, 0, 1280, 800};
  const window::SizeF size{548, 241};  // a progress window without its details
  struct Case {
    window::SizeF last;
    std::optional<window::RectF> work;
    window::SizeF at;
  };
  const Case cases[] = {
      {{366, 215}, work, {395, 244}},                            // a caption's height right and down
      {{700, 100}, work, {0, 129}},                              // its frame would cross the right edge
      {{100, 520}, work, {129, 0}},                              // the bottom edge
      {{720, 530}, work, {0, 0}},                                // both
      {{366, 215}, std::nullopt, {395, 244}},                    // no monitor answers
      {{2000, 700}, window::RectF{1280, 0, 2560, 1024}, {1280, 729}},  // on a second monitor, its own left edge
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.last.width << "," << c.last.height);
    EXPECT_EQ(dialog::cascaded_position(c.last, size, c.work, 1), c.at);
  }
}

TEST(DialogPane, BarsViewAndOriginByDirection) {
  const widgets::RectF area{0, 0, 400, 300};
  struct Case {
    float w, h, ox, oy;
    bool rtl;
    bool vertical, horizontal;
    widgets::RectF view;
    float x, y;
  };
  const Case cases[] = {
      {400, 300.5f, 0, 0, false, false, false, {0, 0, 400, 300}, 0, 0},      // half a point over: fits
      {383, 301, 0, 50, false, true, false, {0, 0, 383, 300}, 0, -1},        // scrolled to its end
      {400, 301, 0, 50, false, true, true, {0, 0, 383, 283}, 0, -18},       // the vertical bar brings the horizontal
      {410, 290, 0, 0, false, true, true, {0, 0, 383, 283}, 0, 0},           // the horizontal bar brings the vertical
      {383, 600, 0, 100, true, true, false, {17, 0, 400, 300}, 17, -100},    // right to left: the bar at the left
      {600, 200, 50, 0, false, false, true, {0, 0, 400, 283}, -50, 0},
      {600, 200, 50, 0, true, false, true, {0, 0, 400, 283}, -150, 0},      // right-aligned, moves the other way
      {600, 200, 900, 0, false, false, true, {0, 0, 400, 283}, -200, 0},    // offsets held to the content
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << (c.rtl ? " rtl" : ""));
    const dialog::PaneLayout l = dialog::pane_layout(area, c.w, c.h, c.ox, c.oy, c.rtl, 1);
    EXPECT_EQ(l.vertical, c.vertical);
    EXPECT_EQ(l.horizontal, c.horizontal);
    EXPECT_EQ(l.view, c.view);
    EXPECT_EQ(l.origin_x, c.x);
    EXPECT_EQ(l.origin_y, c.y);
  }
}

TEST(DialogTable, FindsEachDialogByItsIdOrPrefix) {
  struct Case {
    const char* id;
    const char* kind;
    float width, height;
    bool minimise;
  };
  const Case cases[] = {
      {"notice", "notice", 0, 80, false},
      {"confirm-Redownload", "confirm-", 400, 96, false},
      {"confirm-delete", "confirm-delete", 374, 146, false},  // its own entry, not the prefix's
      {"complete-17", "complete-", 455, 215, false},
      {"grabber", "grabber", 640, 476, true},
      {"limit-notice", "limit-notice", 420, 90, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const auto k = dialog::dialog_kind(c.id);
    ASSERT_TRUE(k);
    EXPECT_EQ(k->id, c.kind);
    EXPECT_EQ(k->width, c.width);
    EXPECT_EQ(k->height, c.height);
    EXPECT_EQ(k->minimise, c.minimise);
  }
  EXPECT_FALSE(dialog::dialog_kind("file-information"));
  int minimisable = 0;
  for (const dialog::DialogKind& k : dialog::dialog_kinds()) minimisable += k.minimise;
  EXPECT_EQ(minimisable, 2) << "grabber and rss";
}

}  // namespace
