/*
 * Turns a level's rows into a size, and that size into a place on the screen, by arithmetic alone.
 * level_size measures labels and hints through the caller's functions, submenu_anchor gives the
 * point a submenu asks for, and place_level shifts it to suit the work area.
 */
#include "ui/menu/menu_layout.h"

#include <algorithm>
#include <cmath>

#include "ui/menu/access_key.h"
#include "ui/menu/shortcut_hint.h"

namespace chrome {

float label_width(const LabelWidths& widths, std::string_view text) {
  const float g = widths.classic ? widths.classic(text) : 0.0f;
  const float w = widths.shaped ? std::ceil(widths.shaped(text)) : 0.0f;
  // A shaped 50.2 rounds up to 51: beside a classic 50 it is only one wider, so 50 stays; beside
  // 49 it wins.
  return w > g + 1.0f ? w : g;
}

LevelSize level_size(std::span<const MenuRow> rows, const LabelWidths& widths) {
  float widest = 0;
  bool submenu = false;
  LevelSize size{0, kLevelPadding};
  for (const MenuRow& row : rows) {
    if (row.kind == RowKind::separator) {
      size.height += kSeparatorHeight;
      continue;
    }
    size.height += kRowHeight;
    submenu = submenu || row.kind == RowKind::submenu;
    const std::string label = parse_access_key(row.label).text;
    float w = 0;
    if (row.hint.empty() || row.kind == RowKind::submenu) {
      w = label_width(widths, label);
    } else {
      const float hint = widths.shaped ? std::ceil(widths.shaped(row.hint)) : 0.0f;
      w = label_width(widths, split_shortcut_hint(label)) + kHintGap + hint;
    }
    if (!std::isnan(w)) widest = std::max(widest, w);
  }
  size.width = widest + kLevelWidthAdded + (submenu ? kSubmenuLevelExtra : kPlainLevelExtra);
  return size;
}

Point submenu_anchor(const Area& level, float row_top, bool right_to_left) {
  const float x = right_to_left ? level.left + kSubmenuOverlap : level.right - kSubmenuOverlap;
  return {x, level.top + row_top - kSubmenuRise};
}

Point place_level(Point at, LevelSize size, std::optional<Area> parent, std::optional<Area> work, bool right_to_left) {
  if (!work) return {right_to_left ? at.x - size.width : at.x, at.y};
  float x = at.x, y = at.y;
  if (!right_to_left) {
    // With the work area ending at 1000, a level 200 wide asked for at 900 goes to 700, or to 404
    // beside a parent whose left edge is 600.
    if (x + size.width > work->right) x = parent ? parent->left - size.width + kFlipOverlap : x - size.width;
  } else {
    x = at.x - size.width;
    if (x < work->left) x = parent ? parent->right - kFlipOverlap : at.x;
  }
  if (y + size.height > work->bottom) y = parent ? work->bottom - size.height : y - size.height;
  if (right_to_left) x = std::min(x, work->right - size.width);
  // These limits come last, so a level too large for the work area keeps its left and top edges in
  // view.
  x = std::max(x, work->left);
  y = std::max(y, work->top);
  return {x, y};
}

}  // namespace chrome
