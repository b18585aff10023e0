#pragma once
// One-line labels cut to a width with "..." (at the end or in the middle), and the tooltip that
// shows the whole text while the pointer rests on a cut label. An uncut label registers nothing,
// so it takes no input. UI thread, inside a toolkit window.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "ui/paint/primitives.h"
#include "ui/text/text_painter.h"

namespace paint {

struct Label {
  text::Rect rect;  // as painted
  bool cut = false;
  std::string text;  // as painted (cut or whole)
};

// The id of a full-text tooltip: ("full-text", parts...) inside the current window.
[[nodiscard]] std::uint32_t full_text_id(std::initializer_list<std::string_view> parts);
[[nodiscard]] std::uint32_t full_text_id(std::uint64_t key);

// The tooltip alone: the whole text while the pointer rests on the rectangle.
void hover_full_text(const RectF& r, std::uint32_t id, std::string_view text);
// A tooltip with `text` in this frame, for a control that knows it is hovered.
void show_tooltip(std::string_view text);

// Left-aligned at x, cut to max(0, right - x); laid out right to left (the start on the right)
// when `right_to_left`.
Label label_elided(const Painter& p, text::TextPainter& tp, float x, float y, std::string_view text, Colour colour,
                   float right, bool right_to_left = false);
// Right-aligned so it ends at right_x + 1, cut to (right_x + 1) - left_limit.
Label label_elided_at(const Painter& p, text::TextPainter& tp, float right_x, float y, std::string_view text,
                      Colour colour, float left_limit);

// The logical limits 6 pt inside the draw list's clip rectangle (turned around in a mirror span).
struct ClipLimits {
  float left = 0, right = 0;
};
[[nodiscard]] ClipLimits clip_limits(float clip_left, float clip_right);

Label label_clipped(const Painter& p, text::TextPainter& tp, float right_x, float y, std::string_view text,
                    Colour colour);
// With the tooltip ("full-text", "in-window", text) when cut.
Label label_clipped_with_tip(const Painter& p, text::TextPainter& tp, float x, float y, std::string_view text,
                             Colour colour);
// Whole when it ends by right - 5; else moved left (not past minimum_x), then cut.
Label paint_text_fit(const Painter& p, text::TextPainter& tp, float x, float y, std::string_view text, Colour colour,
                     float right, float minimum_x);
// label_elided with the tooltip `id` when cut.
Label label_with_tip(const Painter& p, text::TextPainter& tp, float x, float y, std::string_view text, Colour colour,
                     float right, std::uint32_t id);
// Cut in the middle, so a file name's extension stays visible; the tooltip `id` when cut.
Label full_text_label(const Painter& p, text::TextPainter& tp, float x, float y, std::string_view text, Colour colour,
                      float right, std::uint32_t id);

}  // namespace paint
