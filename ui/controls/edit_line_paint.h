#pragma once
// Painting one line of an edit box through the program's text path: the selection behind the
// selected clusters, the text (selected clusters again in the selection's text colour), and the
// caret, a bar in the text's own colour. Everything is clipped to the text area. UI thread.
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/paint/primitives.h"
#include "ui/text/text_painter.h"

namespace winui {

struct EditLinePaint {
  widgets::RectF area;  // the text area as painted (mirrored already), pixels
  float origin_x = 0;   // where the line's x = 0 lands
  float top = 0;        // the top of the line's block
  float caret_top = 0, caret_bottom = 0;
  std::string_view shown;
  bool right_to_left = false;  // the paragraph's direction, as the carets were laid out
  palette::Colour colour;
  std::vector<std::pair<float, float>> selection;  // spans in line coordinates
  std::optional<float> caret_x;                    // in line coordinates, when the caret shows
};

void paint_edit_line(const paint::Painter& p, text::TextPainter& tp, const EditLinePaint& line);

}  // namespace winui
