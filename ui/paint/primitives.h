#pragma once
// The small painting primitives every control shares: snapped fills, lines, dots, etched
// separators, group and field frames, the error outline, the keyboard focus mark and the bullet.
// x positions are logical; a primitive that says so turns them around in the innermost mirror
// span. Colours are the theme's roles. UI thread, inside a window's frame.
#include <cstdint>
#include <optional>
#include <utility>

#include "ui/theme/colour.h"
#include "ui/widgets/mirror.h"

struct ImDrawList;

namespace paint {

using palette::Colour;
using widgets::RectF;

// Where a control paints: the window's draw list and the physical pixels per point.
struct Painter {
  ImDrawList* list = nullptr;
  float pixels_per_point = 1.0f;
};

enum class FieldState : std::uint8_t { normal = 0, disabled = 1, read_only = 2 };

// Two triangles over the snapped rectangle in one colour; never narrower than a pixel on an
// axis that was not empty.
void fill_rect_snapped(const Painter& p, const RectF& r, Colour colour);
// The band of `outer` outside `inner` (inside it), both snapped as fill_rect_snapped snaps them:
// what filling `outer` shows once `inner` is filled over it, without painting `inner` twice.
void fill_band_snapped(const Painter& p, const RectF& outer, const RectF& inner, Colour colour);
// Inclusive ends: fills [min(x0', x1'), y0] .. [max(x0', x1') + 1, y1 + 1], x0' and x1' mirrored.
void draw_line(const Painter& p, float x0, float y0, float x1, float y1, Colour colour);
// The 1 pt square at (x', y).
void plot_dot(const Painter& p, float x, float y, Colour colour);
void etched_separator(const Painter& p, float x, float y, float width);
void etched_vseparator(const Painter& p, float x, float y, float height);
// A group frame; `gap` holds the inclusive x positions of the caption's gap in the top edge.
void frame_with_gap(const Painter& p, const RectF& r, std::optional<std::pair<float, float>> gap);
void sunken_frame(const Painter& p, const RectF& r, FieldState state);
// The error outline of a field whose content is refused.
void rounded_border(const Painter& p, const RectF& r);
// The focus mark by the theme's focus look; draws nothing while the keyboard is not in use.
// The rectangle is used as given (callers inset it).
void focus_rect(const Painter& p, const RectF& r, float radius, bool keyboard_in_use);
// The mark of the current window: updates its keyboard-in-use flag from this frame's input and
// draws with the theme's radius when the control has the focus.
void focus_rect_if(const Painter& p, std::uint64_t viewport_id, bool has_focus, const RectF& r);
// A disc of radius 1.5 pt; returns its box (x, y - 4 pt) .. (x + 3 pt, y - 1 pt), mirrored. Points
// are pixels times the zoom factor.
RectF bullet_dot(const Painter& p, float x, float y, Colour colour);
// A texture already on the GPU, painted into the snapped rectangle.
void paint_image_snapped(const Painter& p, void* texture, const RectF& r);
// The physical pixel size a loader should rasterise an image at for `r` (negative as 0).
[[nodiscard]] std::pair<int, int> image_size_hint(const RectF& r, float pixels_per_point);

[[nodiscard]] Colour error_color();
[[nodiscard]] Colour muted_text_color();

}  // namespace paint
