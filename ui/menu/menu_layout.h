#pragma once
// How large a menu level is and where it goes on the screen. Sizes are in points; the window that
// shows the level multiplies them by the zoom. Pure; any thread.
#include <functional>
#include <string>
#include <optional>
#include <span>
#include <string_view>

#include "ui/menu/menu_row.h"

namespace chrome {

inline constexpr float kRowHeight = 22.0f;
inline constexpr float kSeparatorHeight = 9.0f;
inline constexpr float kLevelPadding = 6.0f;  // top and bottom together; rows start 3 below the top
inline constexpr float kFirstRowTop = 3.0f;
inline constexpr float kLevelWidthAdded = 38.0f;
inline constexpr float kPlainLevelExtra = 30.0f;
inline constexpr float kSubmenuLevelExtra = 48.0f;
inline constexpr float kFlipOverlap = 4.0f;  // a level flipped to its parent's other side overlaps it
inline constexpr float kHintGap = 28.0f;     // between a label and its key hint
inline constexpr float kSubmenuOverlap = 6.0f;  // a submenu over its parent level, sideways
inline constexpr float kSubmenuRise = 3.0f;     // and upwards against its row's top

struct LevelSize {
  float width = 0, height = 0;
  bool operator==(const LevelSize&) const = default;
};

// The label widths a level is sized by: the classic width in whole pixels (g) and the shaped
// width (w) of a label without its marks; the label takes ceil(w) when that exceeds g by more
// than one, else g.
struct LabelWidths {
  std::function<float(std::string_view)> classic, shaped;
};
[[nodiscard]] float label_width(const LabelWidths& widths, std::string_view text);

// Widest row + 38 + (48 with a submenu row, else 30) wide; 6 + 22 a row + 9 a separator tall. A
// row with a key hint is its label (without a bracketed key) + 28 + the hint's shaped width
// rounded up.
[[nodiscard]] LevelSize level_size(std::span<const MenuRow> rows, const LabelWidths& widths);

struct Area {
  float left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const Area&) const = default;
};
struct Point {
  float x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

// Where a submenu of the row whose top is `row_top` (from its level's top) asks to open: over the
// level's far edge by 6 (the near edge in a right-to-left UI), 3 above the row.
[[nodiscard]] Point submenu_anchor(const Area& level, float row_top, bool right_to_left);

// Where a level of `size` asked to open at (x, y) goes: leftwards from the point in a right-to-left
// UI; flipped to the other side (of the point, or of the parent level) where it would cross the
// work area's far edge; upwards where it would cross the bottom (a submenu moves up until it
// touches the bottom); and kept inside the work area's left and top edges. Without a work area the
// point is used as asked.
[[nodiscard]] Point place_level(Point at, LevelSize size, std::optional<Area> parent, std::optional<Area> work,
                                bool right_to_left);

}  // namespace chrome
