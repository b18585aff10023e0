/*
 * Works out, in points, where the categories tree lies in its panel, which scroll bars it needs
 * and how far it may scroll. The steps form a chain: content_width gives the widest row's need,
 * tree_area turns that and the row count into bars and a page size, and clamp_scroll holds a kept
 * position to them.
 */
#include "windows/categories/tree_geometry.h"

#include <algorithm>
#include <cmath>

#include "ui/text/ui_translation.h"

namespace chrome {

float tree_top(const PanelEdges& e) { return e.top + 108; }

TreeArea tree_area(const PanelEdges& e, std::size_t rows, float content_width) {
  TreeArea a;
  a.left = e.x + 8;
  a.top = tree_top(e);
  a.right = e.right - 3;
  a.bottom = e.bottom - 9;
  const float width = a.right - a.left;
  const float height = a.bottom - a.top;
  const float content_height = kTreeRowHeight * static_cast<float>(rows);
  // Each bar takes room from the other's axis, so a bar can need the other one.
  const float height_left = width < content_width ? height - kTreeBar : height;
  // In an area 138 by 283, 40 rows take 640 points and need a vertical bar; that leaves 121
  // across, so content 130 wide needs a horizontal bar too.
  const float width_left = content_height > height_left ? width - kTreeBar : width;
  a.horizontal_bar = content_width > width_left;
  const float bar = a.horizontal_bar ? kTreeBar : 0;
  a.rows_bottom = a.bottom - bar;
  // At least 1, because a very short panel can make the quotient zero or negative, which must not
  // reach the unsigned cast.
  a.page = static_cast<std::size_t>(std::max(1.0f, std::floor((a.rows_bottom - a.top) / kTreeRowHeight)));
  a.vertical_bar = content_height > height - bar;
  a.visible_right = a.vertical_bar ? a.right - kTreeBar : a.right;
  return a;
}

TreeScroll clamp_scroll(const TreeArea& a, std::size_t rows, float content_width, TreeScroll s) {
  const float last_first = std::max(0.0f, static_cast<float>(rows) - static_cast<float>(a.page));
  // NaN read back from elsewhere counts as the start.
  const float first = std::isnan(s.first) ? 0 : s.first;
  const float offset = std::isnan(s.offset) ? 0 : s.offset;
  const float widest = std::max(0.0f, content_width - (a.visible_right - a.left));
  return {std::round(std::min(last_first, std::max(0.0f, first))), std::round(std::min(widest, std::max(0.0f, offset)))};
}

float label_left(float x, unsigned level) { return x + (level == 0 ? 51.0f : 70.0f); }
float label_room(const TreeArea& a, float label_x) { return std::max(0.0f, a.visible_right - 2 - label_x); }
float icon_left(float x, unsigned level) { return x + (level == 0 ? 30.0f : 49.0f); }
bool on_expander(float x, float click_x) { return click_x >= x + 11 && click_x <= x + 26; }

float content_width(const text::TextMeasure& m, std::span<const CategoryTreeRow> rows, float scale) {
  float widest = 0;
  for (const CategoryTreeRow& row : rows) {
    // 43 and 62 are label_left's 51 and 70 less the 8 points between the panel's edge and the tree
    // area.
    float w = (row.level == 0 ? 43.0f : 62.0f) + m.width(shown_label(row)) / scale + 5;
    if (row.count) w += m.width(count_label(*row.count)) / scale + 5;
    widest = std::max(widest, w);
  }
  return std::ceil(widest);
}

}  // namespace chrome
