/*
 * Checks the main window's layout as exact rectangles (left, top, right, bottom): first the bands,
 * panel, splitter and list for several sizes and settings, then their mirrored places in a
 * right-to-left UI.
 */
#include <gtest/gtest.h>

#include "windows/main/chrome_layout.h"

namespace {

using mainwin::chrome_layout;
using widgets::RectF;

TEST(ChromeLayout, BandsPanelAndListInTheirPlaces) {
  struct Case {
    const char* what;
    mainwin::ChromeLayoutInput in;
    RectF toolbar, list;
    std::optional<RectF> categories;
  };
  // In the first case the menu bar ends at 20 and the toolbar at 90; the list runs from 143 + 10 =
  // 153 to 1280 - 7 = 1273, and ends 4 above the status strip's top at 778. The last case holds
  // 900 at 0.6 * 600 = 360, so the list starts at 370.
  const Case cases[] = {
      {"system caption, panel shown", {.width = 1280, .height = 800, .categories_width = 143},
       {0, 20, 1280, 90}, {153, 90, 1273, 774}, RectF{0, 90, 143, 773}},
      {"own caption moves everything 32 down", {.width = 1280, .height = 800, .caption_height = 32},
       {0, 52, 1280, 122}, {153, 122, 1273, 774}, RectF{0, 122, 143, 773}},
      {"panel hidden: the list starts 6 in", {.width = 600, .height = 400, .show_categories = false},
       {0, 20, 600, 90}, {6, 90, 593, 374}, std::nullopt},
      {"a narrow setting is held at 100", {.width = 600, .height = 400, .categories_width = 20},
       {0, 20, 600, 90}, {110, 90, 593, 374}, RectF{0, 90, 100, 373}},
      {"a wide setting is held at 0.6 of the window", {.width = 600, .height = 400, .categories_width = 900},
       {0, 20, 600, 90}, {370, 90, 593, 374}, RectF{0, 90, 360, 373}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto layout = chrome_layout(c.in);
    EXPECT_EQ(layout.menu_bar, (RectF{0, c.in.caption_height, c.in.width, c.in.caption_height + 20}));
    EXPECT_EQ(layout.toolbar, c.toolbar);
    EXPECT_EQ(layout.list, c.list);
    EXPECT_EQ(layout.categories, c.categories);
    EXPECT_EQ(layout.status, (RectF{0, c.in.height - 22, c.in.width, c.in.height}));
    // With the panel hidden the splitter's place is not checked. For a panel 143 wide it spans 149
    // to 153, ending where the list starts.
    if (c.categories) {
      EXPECT_EQ(layout.splitter, (RectF{c.categories->max_x + 6, c.categories->min_y, c.categories->max_x + 10,
                                        c.categories->max_y}));
    }
  }
  // The lower bound wins over the upper one: 0.6 * 100 is 60, yet the result is 100.
  EXPECT_EQ(mainwin::categories_panel_width(100, 143), 100);  // 0.6 of a tiny window is below 100
}

TEST(ChromeLayout, RightToLeftPutsThePanelOnTheRight) {
  const auto layout = chrome_layout({.width = 1000, .height = 600, .categories_width = 200, .right_to_left = true});
  // Mirroring swaps the edges: 0 to 200 becomes 1000 - 200 = 800 to 1000, and the list's 210 to
  // 993 becomes 7 to 790. The toolbar spans the whole width, so it maps onto itself.
  EXPECT_EQ(layout.on_screen(*layout.categories), (RectF{800, 90, 1000, 573}));
  EXPECT_EQ(layout.on_screen(layout.list), (RectF{7, 90, 790, 574}));
  EXPECT_EQ(layout.on_screen(layout.toolbar), layout.toolbar);
  const auto ltr = chrome_layout({.width = 1000, .height = 600, .categories_width = 200});
  EXPECT_EQ(ltr.on_screen(ltr.list), ltr.list);
}

}  // namespace
