/*
 * Splits UTF-8 text into code points or graphemes and offers a plain layout built on the former.
 * The pieces are views into the caller's text, which must outlive them; join copies them into a
 * new string.
 */
#include "ui/text/text_measure.h"

#include <unicode/brkiter.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <memory>

namespace text {

// Adds up the widths of single code points, so kerning and joined shapes between neighbours are
// not reflected in the positions.
std::vector<PlacedGlyph> TextMeasure::layout(std::string_view text, bool) const {
  std::vector<PlacedGlyph> out;
  float x = 0;
  for (std::string_view c : characters(text)) {
    const float w = width(c);
    out.push_back({first_char(c), x, w});
    x += w;
  }
  return out;
}

std::vector<std::string_view> characters(std::string_view text) {
  std::vector<std::string_view> out;
  for (std::int32_t i = 0, n = static_cast<std::int32_t>(text.size()); i < n;) {
    const std::int32_t start = i;
    UChar32 c = 0;
    // Moves i past at least one byte even when the sequence is malformed, so the loop ends and the
    // bad bytes stay in the result as a piece.
    U8_NEXT(text.data(), i, n, c);
    out.push_back(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
  }
  return out;
}

std::string join(const std::vector<std::string_view>& parts, std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t i = from; i < to; ++i) out += parts[i];
  return out;
}

char32_t first_char(std::string_view text) {
  if (text.empty()) return 0;
  std::int32_t i = 0;
  UChar32 c = 0;
  U8_NEXT(text.data(), i, static_cast<std::int32_t>(text.size()), c);
  // U8_NEXT gives a negative value for malformed input, which becomes the replacement character; 0
  // stands for an empty text.
  return c < 0 ? 0xFFFD : static_cast<char32_t>(c);
}

std::vector<std::string_view> graphemes(std::string_view text) {
  std::vector<std::string_view> out;
  if (text.empty()) return out;
  UErrorCode status = U_ZERO_ERROR;
  UText* ut = utext_openUTF8(nullptr, text.data(), static_cast<std::int64_t>(text.size()), &status);
  std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status) || !it) {
    utext_close(ut);
    // Without a break iterator the text is split by code point, so a letter and its combining mark
    // come apart but nothing is lost.
    return characters(text);
  }
  it->setText(ut, status);
  std::int32_t start = it->first();
  for (std::int32_t end = it->next(); end != icu::BreakIterator::DONE; start = end, end = it->next()) {
    // The boundaries are byte offsets because the iterator runs over a UTF-8 UText, so they can
    // slice the text directly.
    out.push_back(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
  }
  utext_close(ut);
  return out;
}

}  // namespace text
