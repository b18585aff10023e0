#pragma once
// Where the categories panel's parts lie and how its tree scrolls, in window points before
// mirroring: the frame, the caption, the close button, the tree area with its scroll bars, and
// the first visible row and horizontal offset clamped to the rows. Pure.
#include <cstddef>
#include <span>

#include "ui/text/text_measure.h"
#include "windows/categories/tree_rows.h"

namespace chrome {

inline constexpr float kTreeRowHeight = 16;
inline constexpr float kTreeBar = 17;  // the scroll bars' thickness

// What the main window gives the panel: its left edge, the top of the client area, the bottom
// the panel may use and its right edge.
struct PanelEdges {
  float x = 0, top = 0, bottom = 0, right = 0;
};

struct TreeArea {
  float left = 0, top = 0, right = 0, bottom = 0;  // L, Y0, Ri, Yb
  float rows_bottom = 0;                           // Y1: above the horizontal bar
  float visible_right = 0;                         // Rv: left of the vertical bar
  bool vertical_bar = false, horizontal_bar = false;
  std::size_t page = 1;  // whole rows in view, at least 1
  bool operator==(const TreeArea&) const = default;
};

// The scroll position kept between frames: first visible row, horizontal offset in points.
struct TreeScroll {
  float first = 0, offset = 0;
  bool operator==(const TreeScroll&) const = default;
};

[[nodiscard]] float tree_top(const PanelEdges& e);  // Y0, below the caption line
[[nodiscard]] TreeArea tree_area(const PanelEdges& e, std::size_t rows, float content_width);
// Both values whole and inside the rows: the last page ends at the last row.
[[nodiscard]] TreeScroll clamp_scroll(const TreeArea& a, std::size_t rows, float content_width, TreeScroll s);

// The label's and the icon's left edges of a row, before the horizontal offset.
[[nodiscard]] float label_left(float x, unsigned level);
// The room a row's label has from its left edge to the visible part's edge (the vertical bar's
// side), 2 points kept free: a longer label is cut there with an ellipsis, so its start stays in
// view whichever way the tree is mirrored. Never negative.
[[nodiscard]] float label_room(const TreeArea& a, float label_x);
[[nodiscard]] float icon_left(float x, unsigned level);
// Whether a click at left-to-right x hits the expander box of a row of the tree at `x`.
[[nodiscard]] bool on_expander(float x, float click_x);

// The widest row's need, rounded up: indent, translated label, count text, with their gaps.
// `scale`: the measure's pixels per point.
[[nodiscard]] float content_width(const text::TextMeasure& m, std::span<const CategoryTreeRow> rows, float scale = 1);

}  // namespace chrome
