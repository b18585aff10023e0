#pragma once
// A row of push buttons: each as wide as its translated caption needs (at least a minimum), the row
// right-aligned in its span with 8 pt gaps, mirrored in a right-to-left span. Coordinates are window
// units (points times the zoom). UI thread inside a window's frame; the placement is pure.
#include <span>
#include <string_view>
#include <vector>

#include "ui/controls/button.h"

namespace winui {

struct ButtonRowItem {
  std::string_view caption;  // English, translated when drawn
  ButtonKind kind = ButtonKind::normal;
};

// ceil(width of the translated caption) + 24 pt, at least `minimum` (window units).
[[nodiscard]] float button_width(const text::TextPainter& tp, std::string_view english, float minimum);

// The left edges of buttons of `widths` laid right-aligned in [x, x + width) with `gap` between them.
[[nodiscard]] std::vector<float> button_row_lefts(float x, float width, std::span<const float> widths, float gap);

// Draws the buttons 21 pt high at y + dy, logical rectangles (mirrored in the span); the responses
// in item order.
std::vector<ButtonResponse> button_row(text::TextPainter& tp, float x, float y, float width, float dy,
                                       std::span<const ButtonRowItem> items);

}  // namespace winui
