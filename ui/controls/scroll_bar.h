#pragma once
// The program's own scroll bar: an arrow at each end, the track between them and a thumb that the
// pointer drags. Immediate-mode: the caller calls it once a frame with the bar's rectangle, the
// extents and its offset; the bar reads the pointer, moves the offset and paints itself in the
// current theme's look ("overlay" or "classic") and colours. It is unit-free: the extents and the
// offset are in the caller's unit (points, text lines, rows); its own geometry is in points along
// the bar. A horizontal bar inside a right-to-left mirror span runs from the right. UI thread,
// inside a toolkit window.
#include <cstdint>

#include "ui/widgets/mirror.h"

namespace winui {

// The theme's `[controls]` "scroll" codes.
enum class ScrollBarLook : std::uint8_t { overlay = 0, classic = 1 };

inline constexpr float kScrollBarThickness = 17;  // the width callers give a bar, in points
inline constexpr float kScrollArrow = 17;         // each arrow zone, in points

// The bar's geometry along its axis, in points from its start edge.
struct BarGeometry {
  float length = 0;   // L, arrows included
  float track = 0;    // T = max(L - 34, 0)
  float largest = 0;  // M = max(content - visible, 0), in the caller's unit
  float thumb = 0;    // u: never shorter than 8 points unless the track is
  float start = 0;    // s: the first cell of the thumb; it covers s .. s + u - 1
  bool operator==(const BarGeometry&) const = default;
};
// Pure.
[[nodiscard]] BarGeometry bar_geometry(float length, float content, float visible, float offset);

enum class BarPart : std::uint8_t { none, start_arrow, end_arrow, thumb, track };
// The part under position `p` along the bar. Pure.
[[nodiscard]] BarPart bar_part_at(const BarGeometry& g, float p);
// The offset after one step click at `p` (unclamped): an arrow moves by `line_step`, the track
// before or after the thumb by `visible`, the thumb not at all. Pure.
[[nodiscard]] float step_offset(const BarGeometry& g, float p, float line_step, float visible, float offset);
// The offset that keeps the point `grab` points into the thumb under `p` (unclamped); the offset
// as it is when the thumb cannot move. Pure.
[[nodiscard]] float drag_offset(const BarGeometry& g, float p, float grab, float offset);
// The offset in [0, M]. Pure.
[[nodiscard]] float clamp_offset(const BarGeometry& g, float offset);

// One frame of the bar under `id`: `rect` in window coordinates (points times `scale`), as placed
// (not mirrored again). Returns true when the offset written back differs from the one passed in;
// callers then ask for a repaint. Records a node (role scroll bar, the offset as its value) and
// takes a set-value request for it.
bool scroll_bar(std::uint32_t id, const widgets::RectF& rect, bool vertical, float content, float visible,
                float line_step, float& offset, float scale = 1);

}  // namespace winui
