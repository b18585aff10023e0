/*
 * Paints back to front inside a clip on the text area: selection bars, the whole text, the text
 * again under a clip for each selected span, then the caret. Spans and caret arrive in line
 * coordinates, and adding origin_x turns them into window pixels.
 */
#include "ui/controls/edit_line_paint.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "ui/theme/current_theme.h"
#include "ui/window/zoom.h"

namespace winui {

void paint_edit_line(const paint::Painter& p, text::TextPainter& tp, const EditLinePaint& line) {
  if (!p.list) return;
  const widgets::RectF& a = line.area;
  p.list->PushClipRect(ImVec2(a.min_x, line.caret_top), ImVec2(a.max_x, line.caret_bottom), true);
  const theme::ThemePalette& palette = theme::current_palette();
  for (const auto& [left, right] : line.selection) {
    paint::fill_rect_snapped(p, {line.origin_x + left, line.caret_top, line.origin_x + right, line.caret_bottom},
                             palette[theme::Role::selection]);
  }
  // Both text passes use this one rounded x, so the recoloured glyphs land exactly on the first
  // ones.
  const float x = std::round(line.origin_x);
  tp.paint_box(p.list, x, line.top, line.shown, line.colour, line.right_to_left);
  // The selected clusters once more in the selection's text colour, clipped to the selection.
  for (const auto& [left, right] : line.selection) {
    p.list->PushClipRect(ImVec2(line.origin_x + left, line.caret_top), ImVec2(line.origin_x + right, line.caret_bottom),
                         true);
    tp.paint_box(p.list, x, line.top, line.shown, palette[theme::Role::selection_text], line.right_to_left);
    p.list->PopClipRect();
  }
  if (line.caret_x) {
    const float cx = std::floor(line.origin_x + *line.caret_x);
    // At least one pixel, else the rounded zoom: 1.25 gives 1, 1.5 gives 2.
    const float w = std::max(1.0f, std::round(window::zoom_factor()));
    paint::fill_rect_snapped(p, {cx, line.caret_top, cx + w, line.caret_bottom}, line.colour);
  }
  p.list->PopClipRect();
}

}  // namespace winui
