#pragma once
// Texts that take their place in the toolkit's layout like its own Text items but are shaped and
// painted by the text painter (every script, bidi order, joined letters, the zoom's size): one
// line, or a paragraph wrapped to a width. Each is reported to the window's node table as a text.
// UI thread, inside a toolkit window.
#include <string_view>

#include "ui/text/text_painter.h"
#include "ui/theme/toolkit_styles.h"

namespace paint {

struct TextItem {
  theme::TextStyle style = theme::TextStyle::body;
  bool enabled = true;  // the disabled text colour when false
  // The paragraph's base direction; with align_end its lines end at the item's right edge.
  bool right_to_left = false;
  bool align_end = false;
  float wrap_width = 0;  // pixels; 0 keeps the text on one line
};

// Places the text at the layout cursor and paints it; returns the item's rectangle.
text::Rect text_item(std::string_view text, const TextItem& how = {});

}  // namespace paint
