#pragma once
// The notice panel that introduces a feature inside a window: the program's icon, a bold headline
// (on two lines where one would cut it) and a short explanation in a light box with a line under it. The box grows by whole text lines
// when the explanation needs more than two, one frame after it measured them, and tells the
// caller how much it grew so that the caller places its controls below it. Mirrored inside a
// right-to-left mirror span. UI thread, inside a toolkit window.
#include <cstddef>
#include <string_view>

#include "ui/paint/primitives.h"

namespace dialogs {

inline constexpr float kHeadlineBoxHeight = 84;

inline constexpr float kHeadlineLineHeight = 18;  // a headline's second line below its first

// The extra height (points) a body of `lines` lines needs: 14 for every line beyond the second,
// and `headline_shift` when a headline of two lines puts the body lower. Pure.
[[nodiscard]] float headline_extra_height(std::size_t lines, float headline_shift = 0);

// Draws the box at (x0, y), `width` points wide (window coordinates: points times the zoom),
// texts translated already. Returns the extra height the box has in this frame, as stored from
// earlier frames under ("grow", salt); the caller lays out what follows at y + 84 + that.
// The program's icon painted into `r` (window coordinates, already mirrored) at its own pixel size.
void paint_program_icon(const paint::Painter& p, const widgets::RectF& r);

float headline_box(const paint::Painter& p, float x0, float y, float width, std::string_view salt,
                   std::string_view headline, std::string_view body);

}  // namespace dialogs
