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
  // A width stored as null reads back as not-a-number: the view's own instead.
  view = list::default_columns();
  stored.widths = {std::numeric_limits<float>::quiet_NaN(), 40};
  list::apply_layout(view, stored);
  EXPECT_EQ(view.widths[0], 150);
  EXPECT_EQ(view.widths[1], 40);
}

// Only the widths the user set are stored as such: a column the program fitted (wider than its
// design width for the language shown) is stored with its design width, and reads back as the
// program's, taking the width of the view it is applied to; so does the English fit an older list
// stored, while any other width is the user's.
TEST(ColumnLayout, OnlyTheUsersWidthsPin) {
  list::ListView fitted = list::default_columns();
  fitted.widths[2] = 90;   // the program's fit
  fitted.widths[6] = 140;
  list::ListView view = fitted;
  view.widths[3] = 120;    // the user's
  view.chosen[3] = true;
  const store::Layout stored = list::current_layout(view);
  EXPECT_EQ(stored.widths[2], 75);
  EXPECT_EQ(stored.widths[6], 65);
  EXPECT_EQ(stored.widths[3], 120);
  list::ListView other = list::default_columns();
  other.widths[2] = 110;  // another language's fit
  list::apply_layout(other, stored);
  EXPECT_EQ(other.widths[2], 110);
  EXPECT_EQ(other.widths[6], 65);
  EXPECT_EQ(other.widths[3], 120);
  EXPECT_FALSE(other.chosen[2]);
  EXPECT_TRUE(other.chosen[3]);
  // An older list: the English fit of column 6 and a width of the user's in column 4.
  store::Layout older = stored;
  older.widths[6] = 133;
  older.widths[4] = 101;
  std::array<float, list::kColumns> english = list::default_columns().widths;
  english[6] = 133;
  list::ListView shown = list::default_columns();
  shown.widths[6] = 150;
  list::apply_layout(shown, older, english);
  EXPECT_EQ(shown.widths[6], 150);
  EXPECT_FALSE(shown.chosen[6]);
  EXPECT_EQ(shown.widths[4], 101);
  EXPECT_TRUE(shown.chosen[4]);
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
  EXPECT_FALSE(view.chosen[3]);
  EXPECT_EQ(view.scroll_x, 0);
  EXPECT_EQ(view.sort_direction, 1);  // the sort stays
}

}  // namespace
