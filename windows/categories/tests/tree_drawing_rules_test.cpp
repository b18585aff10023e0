// The categories tree's drawing rules: where its area and scroll bars lie for trees taller and
// wider than the panel, how the kept scroll position is clamped, the expander hit box, the
// content width, the count text, the chevron blend and the classic boxes' pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string_view>
#include <vector>

#include "windows/categories/categories_panel.h"
#include "windows/categories/expander_marks.h"
#include "windows/categories/tree_geometry.h"

namespace {

using namespace chrome;

// Every character 6 points wide.
struct FixedMeasure : text::TextMeasure {
  float width(std::string_view t) const override { return 6.0f * static_cast<float>(text::characters(t).size()); }
};

TEST(CategoryTreeArea, BarsAppearWhenTheTreeOutgrowsThePanel) {
  // A panel 143 wide from x 0, the client top at 0 and the bottom at 400: the tree area is
  // (8, 108)-(146, 391), 138 wide and 283 high (17 whole rows).
  const PanelEdges e{0, 0, 400, 149};
  struct Case {
    const char* what;
    std::size_t rows;
    float content_width;
    bool vertical, horizontal;
    float rows_bottom, visible_right;
    std::size_t page;
  };
  const std::vector<Case> cases{
      {"fits", 7, 120, false, false, 391, 146, 17},
      {"taller", 40, 120, true, false, 391, 129, 17},
      {"wider", 7, 200, false, true, 374, 146, 16},
      {"taller and wider", 40, 200, true, true, 374, 129, 16},
      {"narrowed by the vertical bar into a horizontal one", 40, 130, true, true, 374, 129, 16},
      {"exactly as tall as the area", 17, 120, false, false, 391, 146, 17},
      {"no rows", 0, 0, false, false, 391, 146, 17},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TreeArea a = tree_area(e, c.rows, c.content_width);
    EXPECT_EQ(a.left, 8);
    EXPECT_EQ(a.top, 108);
    EXPECT_EQ(a.right, 146);
    EXPECT_EQ(a.bottom, 391);
    EXPECT_EQ(a.vertical_bar, c.vertical);
    EXPECT_EQ(a.horizontal_bar, c.horizontal);
    EXPECT_EQ(a.rows_bottom, c.rows_bottom);
    EXPECT_EQ(a.visible_right, c.visible_right);
    EXPECT_EQ(a.page, c.page);
  }
}

TEST(CategoryTreeArea, KeptScrollIsClampedToTheRows) {
  const PanelEdges e{0, 0, 400, 149};
  const TreeArea a = tree_area(e, 40, 200);  // page 16, rows visible to x 129: 121 wide
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    TreeScroll kept, want;
  };
  const std::vector<Case> cases{
      {{0, 0}, {0, 0}},      {{3.4f, 10.6f}, {3, 11}}, {{30, 500}, {24, 79}}, {{-5, -5}, {0, 0}},
      {{nan, nan}, {0, 0}},  {{24.6f, 0}, {24, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(clamp_scroll(a, 40, 200, c.kept), c.want) << c.kept.first << " " << c.kept.offset;
  // A tree that shrank leaves no view scrolled past its end.
  const TreeArea small = tree_area(e, 5, 100);
  EXPECT_EQ(clamp_scroll(small, 5, 100, {24, 79}), (TreeScroll{0, 0}));
}

TEST(CategoryTreeArea, ExpanderBoxAndLabelPlaces) {
  struct Case {
    float click;
    bool hit;
  };
  for (const Case& c : std::vector<Case>{{10, false}, {11, true}, {18, true}, {26, true}, {27, false}})
    EXPECT_EQ(on_expander(0, c.click), c.hit) << c.click;
  EXPECT_TRUE(on_expander(-20, -9));  // rows scrolled sideways keep their box under their marks
  EXPECT_EQ(label_left(0, 0), 51);
  EXPECT_EQ(label_left(0, 1), 70);
  EXPECT_EQ(icon_left(0, 0), 30);
  EXPECT_EQ(icon_left(0, 1), 49);
}

// A label has the room from its left edge to 2 points before the visible part's edge; the
// vertical bar takes its width; a label scrolled past the edge has none.
TEST(CategoryTreeArea, LabelRoomEndsBeforeTheVisibleEdge) {
  TreeArea a;
  a.left = 8;
  a.visible_right = 146;
  EXPECT_EQ(label_room(a, label_left(0, 1)), 74);
  EXPECT_EQ(label_room(a, label_left(-20, 1)), 94) << "scrolled sideways: more room";
  a.visible_right = 130;
  EXPECT_EQ(label_room(a, label_left(0, 0)), 77);
  EXPECT_EQ(label_room(a, 200), 0);
}

TEST(CategoryTreeArea, ContentWidthTakesTheWidestRow) {
  const FixedMeasure m;
  std::vector<CategoryTreeRow> rows;
  EXPECT_EQ(content_width(m, rows), 0);
  const auto row = [](std::string label, unsigned level, std::optional<std::uint64_t> count = std::nullopt) {
    CategoryTreeRow r;
    r.label = std::move(label);
    r.level = level;
    r.count = count;
    return r;
  };
  rows.push_back(row("All Downloads", 0, 12));  // 43 + 78 + 5 + "(12)" 24 + 5
  rows.push_back(row("Music", 1));              // 62 + 30 + 5
  EXPECT_EQ(content_width(m, rows), 155);
  rows.push_back(row("A very long category name", 1));  // 62 + 150 + 5
  EXPECT_EQ(content_width(m, rows), 217);
  // At twice the zoom the measure's pixels are halved back to points.
  EXPECT_EQ(content_width(m, rows, 2), std::ceil(62 + 75 + 5.0f));
  EXPECT_EQ(count_label(1234), "(1234)");
  EXPECT_EQ(top_level_rows(rows), (std::vector<std::size_t>{0}));
}

TEST(CategoryPanelWidth, StaysBetween100AndSixtyPercent) {
  struct Case {
    std::uint32_t setting;
    float window, want;
  };
  const std::vector<Case> cases{{143, 800, 143}, {50, 800, 100}, {700, 800, 480}, {143, 150, 100}, {0, 100, 100}};
  for (const Case& c : cases) EXPECT_EQ(categories::panel_width(c.setting, c.window), c.want) << c.setting << " " << c.window;
}

TEST(CategoryExpanderMarks, ChevronCellsBlendTreeAndMark) {
  const palette::Colour tree = palette::Colour::hex(0x202020), mark = palette::Colour::hex(0xE0A040);
  EXPECT_EQ(chevron_dot(32, tree, mark), tree);
  EXPECT_EQ(chevron_dot(255, tree, mark), mark);
  // (128 - 32) / 223 of the way: 0x20 + 0xC0 * 0.4305 = 114.6 -> 115.
  EXPECT_EQ(chevron_dot(128, tree, mark).r(), 115);
  EXPECT_EQ(chevron_dot(128, tree, mark).a(), 255);
  // The masks' shapes: the collapsed one points right, the expanded one down.
  const auto& collapsed = chevron_collapsed();
  const auto& expanded = chevron_expanded();
  for (std::size_t r = 0; r < 9; ++r) EXPECT_EQ(collapsed[r][0] > 32, r <= 2 || r >= 6) << r;
  EXPECT_EQ(expanded[0][0], expanded[0][8]);
  EXPECT_EQ(expanded[3][3], expanded[3][5]);
  EXPECT_EQ(expanded[5][4], 83);
}

TEST(CategoryExpanderMarks, ClassicBoxesHoldTheirPixels) {
  const ClassicBox plus = classic_box(false), minus = classic_box(true);
  for (const ClassicBox* box : {&plus, &minus}) {
    EXPECT_EQ((*box)[0][0], 0xBABBBCu);
    EXPECT_EQ((*box)[8][8], 0xBABBBCu);
    EXPECT_EQ((*box)[0][4], 0x919191u);
    EXPECT_EQ((*box)[4][0], 0x919191u);
    EXPECT_EQ((*box)[4][8], 0x919191u);
  }
  // The plus: a vertical stroke in column 5 and a horizontal bar in row 5 (counted from 1).
  EXPECT_EQ(plus[1][4], 0xFCFCFCu);
  EXPECT_EQ(plus[2][4], 0x294272u);
  EXPECT_EQ(plus[4][1], 0xFAFBFBu);
  EXPECT_EQ(plus[4][2], 0x4B63A7u);
  EXPECT_EQ(plus[4][4], 0x4B63A7u);
  EXPECT_EQ(plus[5][4], 0x294272u);
  EXPECT_EQ(plus[6][4], 0x294272u);
  EXPECT_EQ(plus[6][3], 0xE3E3E3u);
  EXPECT_EQ(plus[7][4], 0xE3E3E3u);
  // The minus: the bar alone.
  EXPECT_EQ(minus[2][4], 0xFAFBFBu);
  EXPECT_EQ(minus[4][1], 0xEDEDECu);
  EXPECT_EQ(minus[4][4], 0x4B63A7u);
  EXPECT_EQ(minus[5][4], 0xEDEDECu);
  EXPECT_EQ(minus[7][4], 0xE3E3E3u);
}

}  // namespace
