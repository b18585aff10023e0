#pragma once
// What the text rules need of a font: the width of one line of text, and where its glyphs land
// when it is laid out (for the right-to-left access-key underline). Widths in points.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace text {

struct PlacedGlyph {
  char32_t character = 0;  // the first character of the glyph's cluster
  float x = 0;             // left edge from the line's origin
  float advance = 0;
};

class TextMeasure {
 public:
  virtual ~TextMeasure() = default;
  [[nodiscard]] virtual float width(std::string_view text) const = 0;
  // The glyphs of the line in visual order; the default places each character in logical order.
  [[nodiscard]] virtual std::vector<PlacedGlyph> layout(std::string_view text, bool right_to_left) const;
};

// The text's extended grapheme clusters (never split when text is cut or broken).
[[nodiscard]] std::vector<std::string_view> graphemes(std::string_view text);
// The text's characters (Unicode scalar values) as UTF-8 slices.
[[nodiscard]] std::vector<std::string_view> characters(std::string_view text);
[[nodiscard]] char32_t first_char(std::string_view text);
// parts[from, to) joined.
[[nodiscard]] std::string join(const std::vector<std::string_view>& parts, std::size_t from, std::size_t to);

}  // namespace text
