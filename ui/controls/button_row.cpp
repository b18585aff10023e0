/*
 * Sizes the buttons from their translated captions, packs those widths against the right end of
 * the span and draws a button at each place. Drawing reuses the widths the row was placed by, so
 * edges and gaps agree.
 */
#include "ui/controls/button_row.h"

#include <cmath>
#include <numeric>

#include "ui/text/ui_translation.h"
#include "ui/window/zoom.h"

namespace winui {

float button_width(const text::TextPainter& tp, std::string_view english, float minimum) {
  const float unit = window::points_to_pixels(1);
  // Measured as shown: without the access-key mark.
  const float caption = tp.width(shown_caption(text::translate(english)).text) / unit;
  // Rounded up in points, not window units: a 50.2 pt caption gives 51 + 24 = 75 pt at any zoom.
  return std::max(std::ceil(caption) * unit + 24 * unit, minimum);
}

std::vector<float> button_row_lefts(float x, float width, std::span<const float> widths, float gap) {
  std::vector<float> out;
  // Keeps widths.size() - 1 below from wrapping around to a huge count.
  if (widths.empty()) return out;
  const float sum = std::accumulate(widths.begin(), widths.end(), 0.0f);
  // Widths 73 and 80 with gap 8 in a span of 300 from x = 0 start at 139 and 220 and end at 300. A
  // row wider than its span starts left of x.
  float left = x + (width - sum - gap * static_cast<float>(widths.size() - 1));
  for (const float w : widths) {
    out.push_back(left);
    left += w + gap;
  }
  return out;
}

std::vector<ButtonResponse> button_row(text::TextPainter& tp, float x, float y, float width, float dy,
                                       std::span<const ButtonRowItem> items) {
  const float unit = window::points_to_pixels(1);
  std::vector<float> widths;
  for (const ButtonRowItem& item : items) widths.push_back(button_width(tp, item.caption, 73 * unit));
  const std::vector<float> lefts = button_row_lefts(x, width, widths, 8 * unit);
  std::vector<ButtonResponse> out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // The button mirrors its logical rectangle in the span itself.
    const widgets::RectF r{lefts[i], y + dy, lefts[i] + widths[i], y + dy + 21 * unit};
    out.push_back(button_translated(tp, r, items[i].caption, items[i].kind, unit));
  }
  return out;
}

}  // namespace winui
