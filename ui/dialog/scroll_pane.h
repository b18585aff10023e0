#pragma once
// The pane round a dialog's body: the body is laid out for a fixed content size; when the window is
// smaller (a small monitor, a large zoom), the body is drawn in a clipped view with scroll bars,
// scrolled by the bars and the wheel, and the focused control (or one asked to be shown) is
// scrolled into view. The offsets live in the window's UI state under the salt. Window coordinates
// (points times the zoom); UI thread, inside a toolkit window.
#include <functional>
#include <string_view>

#include "ui/widgets/mirror.h"

namespace dialog {

struct PaneLayout {
  bool vertical = false, horizontal = false;  // which bars are shown
  widgets::RectF view;                        // where the body shows
  float origin_x = 0, origin_y = 0;           // the content's top-left at the given offsets
};

// Which bars, the view and the content's origin for an area, a content size, offsets (clamped) and
// the language's direction. Pure; `scale` turns the bar's 17 points and the half-point tolerance into
// window units.
[[nodiscard]] PaneLayout pane_layout(const widgets::RectF& area, float content_width, float content_height,
                                     float offset_x, float offset_y, bool right_to_left, float scale);

// Calls `body` once with the content's top-left corner, inside the mirror span of the content
// (its x to x + width), so that a right-to-left body starts at the content's right end; draws the
// bars (winui::scroll_bar) when the content does not fit, and scrolls by the wheel unless a widget
// in the body took this frame's wheel ("wheel-taken").
void scroll_pane(const widgets::RectF& area, std::string_view salt, float content_width, float content_height,
                 bool right_to_left, float scale, const std::function<void(float x, float y)>& body);

}  // namespace dialog
