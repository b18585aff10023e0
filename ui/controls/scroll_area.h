#pragma once
// A long read-only text, word-wrapped inside a rectangle and scrolled by whole lines, with its own
// vertical scroll bar when the text does not fit: the release notes and the crash report's text.
// The caller draws the frame around it; the area paints the text and, when needed, the bar. The
// position (in lines) is kept in the window's UI state under the area's id. Rectangles are in
// window coordinates (points times the zoom), logical: mirrored inside the innermost mirror span.
// UI thread, inside a toolkit window.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "ui/paint/primitives.h"
#include "ui/text/text_painter.h"
#include "ui/widgets/mirror.h"

namespace winui {

// Wraps `text` to max(right - x, 1) and paints line n at the text position y + n * line_height
// (its baseline 1 point lower) in `colour`; inside a mirror span (a, b) the block starts at
// a + b - right instead of x and a right-to-left paragraph's lines end at its right edge; every
// line is laid out in the direction of its paragraph (its first strong character). Returns the number of lines;
// with no draw list, or an empty clip rectangle, it paints nothing and only counts.
std::size_t paint_wrapped_lines(const paint::Painter& p, text::TextPainter& tp, float x, float y, std::string_view text,
                                palette::Colour colour, float right, float line_height);

// The derived numbers of one frame, in lines and window units.
struct AreaLayout {
  std::int64_t visible = 1;  // V = max(floor((height - 6) / line height), 1)
  std::int64_t lines = 0;    // N, counted at the chosen width
  float right = 0;           // the text's right edge: x1 - 6, or x1 - 21 with the bar
  bool bar = false;          // N > V
};
// `count(right)`: the number of lines the text wraps into up to that right edge. Pure.
[[nodiscard]] AreaLayout area_layout(const widgets::RectF& r, float line_height, float scale,
                                     const std::function<std::size_t(float right)>& count);

// The navigation keys' move of the position, in lines: Up -1, Down +1, Page Up and Page Down by
// max(V - 1, 1), Home -N, End +N. Pure.
[[nodiscard]] float area_key_step(int up, int down, int page_up, int page_down, int home, int end,
                                  std::int64_t visible, std::int64_t lines);

// One frame of the area under `id`. `line_height` in points; `keys`: the navigation keys pressed in
// this frame anywhere in the window scroll it.
void scroll_area(std::uint32_t id, const widgets::RectF& rect, std::string_view text, palette::Colour colour,
                 float line_height, bool keys);

}  // namespace winui
