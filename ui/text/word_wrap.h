#pragma once
// Breaking dialog texts for the width at hand: a greedy wrapper that also breaks Chinese and
// Japanese between characters and keeps the East Asian line-start rules, the joining of hand-broken
// English lines in translations, and a caption split into two balanced lines.
#include <string>
#include <string_view>
#include <vector>

#include "ui/text/text_measure.h"

namespace text {

// CJK characters that break without spaces.
[[nodiscard]] bool no_space_script(char32_t c);
// A piece may start a line unless every character of it is in the no-line-start set.
[[nodiscard]] bool may_start_line(std::string_view piece);
[[nodiscard]] std::vector<std::string> wrap_text(const TextMeasure& m, std::string_view text, float width);
// For a translation ("en" excepted): single line breaks inside paragraphs joined (with a space
// unless both sides are CJK, Thai, Lao or Khmer), paragraph breaks kept.
[[nodiscard]] std::string join_paragraph_lines(std::string_view text, std::string_view language);
[[nodiscard]] std::vector<std::string> balanced_two_lines(const TextMeasure& m, std::string_view text, float width);

}  // namespace text
