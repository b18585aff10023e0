/*
 * Turns captions with '&' marks into the text to draw, the text to announce and the place of the
 * key's underline. strip_access_marks gives the plain text and key index that access_key_underline
 * takes. The marks can be searched byte by byte because '&' never occurs inside a multi-byte UTF-8
 * character.
 */
#include "ui/text/caption.h"

#include <algorithm>
#include <cmath>

namespace text {

StrippedCaption strip_access_marks(std::string_view caption) {
  StrippedCaption out;
  std::size_t chars = 0;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&') {
      const bool pair = i + 1 < caption.size() && caption[i + 1] == '&';
      if (pair) {
        ++i;
      } else if (!out.key_index && i + 1 < caption.size()) {
        // The index counts in the stripped text: "E&xit" gives 1, the x. Later single marks are
        // dropped, and a trailing '&' names no key.
        out.key_index = chars;
      }
      continue;
    }
    // UTF-8 continuation bytes are not counted, so "é" adds one, not two.
    if ((static_cast<unsigned char>(caption[i]) & 0xC0) != 0x80) ++chars;
    out.text += caption[i];
  }
  return out;
}

std::string accessible_label(std::string_view caption) {
  std::string out;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] != '&') {
      out += caption[i];
    } else if (i + 1 < caption.size() && caption[i + 1] == '&') {
      out += '&';
      ++i;
    }
  }
  return out;
}

std::string caption_from_name(std::string_view name) {
  std::string out;
  for (char c : name) {
    out += c;
    if (c == '&') out += '&';
  }
  return out;
}

Underline access_key_underline(const TextMeasure& m, std::string_view caption, std::size_t key_index, float origin_x,
                               bool right_to_left) {
  const auto chars = characters(caption);
  if (key_index >= chars.size()) return {origin_x, origin_x};
  std::string prefix;
  for (std::size_t i = 0; i < key_index; ++i) prefix += chars[i];
  const std::string_view key = chars[key_index];
  float first = 0, width = 0;
  if (!right_to_left) {
    first = origin_x + m.width(prefix);
    width = m.width(key);
  } else {
    const char32_t k = first_char(key);
    std::size_t before = 0;
    // The glyph is found by occurrence: in "banana", index 3 has one a before it, so the second a
    // in the layout is taken.
    for (std::size_t i = 0; i < key_index; ++i) before += first_char(chars[i]) == k;
    // These values stand if no glyph matches.
    first = origin_x;
    width = m.width(key);
    std::size_t seen = 0;
    for (const PlacedGlyph& g : m.layout(caption, true)) {
      if (g.character != k) continue;
      if (seen++ == before) {
        first = origin_x + g.x;
        width = std::max(1.0f, std::round(g.advance));
        break;
      }
    }
  }
  return {first, first + width - 1};
}

// With d = 80, w = 70 gives 80, w = 77 gives 93 and w = 60 gives 76.
float caption_width_ceil(float w, float d) {
  const float grown = std::ceil(w + 16);
  return w <= d - 4 && grown >= d ? d : grown;
}

}  // namespace text
