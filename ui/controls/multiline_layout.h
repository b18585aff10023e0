#pragma once
// The lines of a multi-line edit box: the text broken at its line feeds and wrapped at the width
// by the shared wrapper (text::wrap_paragraph), as
// byte ranges that cover the whole text, and which line a caret position is on. UI thread
// (shapers are).
#include <cstddef>
#include <string_view>
#include <vector>

#include "ui/text/text_measure.h"

namespace winui {

struct TextLine {
  std::size_t from = 0, to = 0;  // [from, to) of the text, without the line feed that ends it
  bool operator==(const TextLine&) const = default;
};

// At least one line (an empty text has one empty line). Spaces at a wrap stay at the line's end.
[[nodiscard]] std::vector<TextLine> wrap_lines(const text::TextMeasure& m, std::string_view text, float width);
// The line a caret at byte `at` stands on: at a wrap, the start of the next line.
[[nodiscard]] std::size_t line_of(const std::vector<TextLine>& lines, std::size_t at);

}  // namespace winui
