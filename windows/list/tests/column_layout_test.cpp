#include <gtest/gtest.h>

#include <limits>

#include "windows/list/column_layout.h"

namespace {

TEST(ColumnLayout, OlderLayoutsAreCompleted) {
  list::ListView view = list::default_columns();
  store::Layout stored{.order = {0, 1, 2, 3, 4, 5, 6, 7}, .widths = {100, 3}, .visible = {false, false}};
  list::apply_layout(view, stored);
  EXPECT_EQ(view.order, (std::vector<std::uint64_t>{9, 0, 1, 2, 3, 4, 5, 10, 11, 6, 8, 7}));
  EXPECT_EQ(view.widths[0], 100);
  EXPECT_EQ(view.widths[1], 16);   // at least 16 points
  EXPECT_EQ(view.widths[7], 200);  // no stored entry: the default
  EXPECT_TRUE(view.visible[0]);    // File Name is always shown
  EXPECT_FALSE(view.visible[1]);
  EXPECT_TRUE(view.visible[2]);
  EXPECT_EQ(view.sort_direction, 2);
  // A width stored as null reads back as not-a-number: the default instead.
  stored.widths = {std::numeric_limits<float>::quiet_NaN(), 40};
  list::apply_layout(view, stored);
  EXPECT_EQ(view.widths[0], 150);
  EXPECT_EQ(view.widths[1], 40);
}

TEST(ColumnLayout, BrokenOrdersAreRefusedWhole) {
  for (const std::vector<std::uint64_t>& order :
       {std::vector<std::uint64_t>{9, 0, 0, 1, 2, 3, 4, 5, 10, 11, 6, 7, 8}, std::vector<std::uint64_t>{12, 0, 1}}) {
    list::ListView view = list::default_columns();
    list::apply_layout(view, store::Layout{.order = order, .widths = std::vector<float>(12, 30)});
    EXPECT_EQ(view, list::default_columns());
  }
}

TEST(ColumnLayout, SortAndReset) {
  list::ListView view = list::default_columns();
  store::Layout stored = list::current_layout(view);
  stored.sort = std::pair<std::uint64_t, bool>(12, true);
  list::apply_layout(view, stored);
  EXPECT_EQ(view.sort_direction, 2);
  stored.sort = std::pair<std::uint64_t, bool>(3, true);
  stored.widths[3] = 300;
  list::apply_layout(view, stored);
  EXPECT_EQ(view.sort_column, 3u);
  EXPECT_EQ(view.sort_direction, 1);
  EXPECT_EQ(list::current_layout(view), stored);
  view.scroll_x = 40;
  list::reset_columns(view);
  EXPECT_EQ(view.widths, list::default_columns().widths);
  EXPECT_EQ(view.scroll_x, 0);
  EXPECT_EQ(view.sort_direction, 1);  // the sort stays
}

}  // namespace
