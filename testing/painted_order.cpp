/*
 * Shapes a line of text and reads off where its parts land, so that a test can assert visual order
 * instead of string order. painted_left_of() looks up both parts with painted_x().
 */
#include "testing/painted_order.h"

#include "ui/fonts/text_shaper.h"

namespace fixture {

std::optional<float> painted_x(std::string_view text, bool right_to_left, std::string_view part) {
  static const fonts::TextShaper shaper(fonts::Family::tahoma, 13);
  // Glyphs are matched by the byte offset where `part` begins: ".txt" in "ab.txt" looks for
  // cluster 2. A part that begins inside a ligature has no glyph of its own and gives none.
  const auto at = text.find(part);
  if (at == std::string_view::npos || !shaper.usable()) return std::nullopt;
  for (const fonts::ShapedGlyph& g : shaper.shape(text, right_to_left))
    if (g.cluster == at) return g.x;
  return std::nullopt;
}

testing::AssertionResult painted_left_of(std::string_view text, bool right_to_left, std::string_view first,
                                         std::string_view second) {
  const auto a = painted_x(text, right_to_left, first), b = painted_x(text, right_to_left, second);
  // When both are absent, `first` is the one named.
  if (!a || !b) return testing::AssertionFailure() << "no glyph starts \"" << (a ? second : first) << "\" in \"" << text << "\"";
  if (*a < *b) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "\"" << first << "\" painted at " << *a << ", \"" << second << "\" at " << *b
                                     << " in \"" << text << "\"" << (right_to_left ? " (right to left)" : "");
}

}  // namespace fixture
