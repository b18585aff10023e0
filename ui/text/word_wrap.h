#pragma once
// Breaking texts for the width at hand: a greedy wrapper at ICU's line break opportunities (after
// spaces, between Chinese and Japanese characters, never before a closing mark; a word wider than
// the line breaks between characters), the joining of hand-broken English lines in translations,
// and a caption split into two balanced lines.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "ui/text/text_measure.h"

namespace text {

// CJK characters that break without spaces.
[[nodiscard]] bool no_space_script(char32_t c);
// A piece may start a line unless every character of it is in the no-line-start set.
[[nodiscard]] bool may_start_line(std::string_view piece);
// One line of a paragraph: [from, to) of it. Spaces at a wrap stay at the end of the line they follow.
struct LineRange {
  std::size_t from = 0, to = 0;
  bool operator==(const LineRange&) const = default;
};
// The lines of one paragraph (no line feed in it); at least one.
[[nodiscard]] std::vector<LineRange> wrap_paragraph(const TextMeasure& m, std::string_view paragraph, float width);
// Each line feed ends a paragraph; the lines have their trailing spaces taken off.
[[nodiscard]] std::vector<std::string> wrap_text(const TextMeasure& m, std::string_view text, float width);
// For a translation ("en" excepted): single line breaks inside paragraphs joined (with a space
// unless both sides are CJK, Thai, Lao or Khmer), paragraph breaks kept.
[[nodiscard]] std::string join_paragraph_lines(std::string_view text, std::string_view language);
[[nodiscard]] std::vector<std::string> balanced_two_lines(const TextMeasure& m, std::string_view text, float width);

}  // namespace text
