/*
 * Recognises UTF-8 white space by its bytes and builds splitting and trimming on that one test.
 * split, trim_end and trim step through the text by what length_at returns and move on or stop
 * when it returns 0. Their results are views into the caller's text, which must outlive them.
 */
#include "core/white_space.h"

#include <cstddef>
#include <cstdint>

namespace white_space {

// at must be below text.size(), since text[at] is read before any check.
std::size_t length_at(std::string_view text, std::size_t at) {
  const auto c = static_cast<std::uint8_t>(text[at]);
  if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
  const std::string_view rest = text.substr(at);
  if (rest.starts_with("\xC2\x85") || rest.starts_with("\xC2\xA0")) return 2;       // U+0085, U+00A0
  if (rest.starts_with("\xE1\x9A\x80") || rest.starts_with("\xE3\x80\x80")) return 3;  // U+1680, U+3000
  if (rest.size() >= 3 && c == 0xE2) {
    const auto b1 = static_cast<std::uint8_t>(rest[1]), b2 = static_cast<std::uint8_t>(rest[2]);
    if (b1 == 0x80 && (b2 <= 0x8A || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF)) return 3;  // U+2000..200A, 2028, 2029, 202F
    if (b1 == 0x81 && b2 == 0x9F) return 3;                                              // U+205F
  }
  return 0;
}

std::vector<std::string_view> split(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t i = 0, start = std::string_view::npos;
  while (i < text.size()) {
    const std::size_t ws = length_at(text, i);
    if (ws > 0) {
      if (start != std::string_view::npos) out.push_back(text.substr(start, i - start));
      start = std::string_view::npos;
      i += ws;
    } else {
      if (start == std::string_view::npos) start = i;
      ++i;
    }
  }
  // An entry that runs to the end of the text has no white space after it to close it.
  if (start != std::string_view::npos) out.push_back(text.substr(start));
  return out;
}

// Scans forwards because a last byte alone does not tell: 0xA0 ends U+00A0 but also the letter
// U+00E0. For "a b " end stops at 3.
std::string_view trim_end(std::string_view text) {
  std::size_t end = 0;  // one past the last byte that is not white space
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t ws = length_at(text, i);
    if (ws > 0) {
      i += ws;
    } else {
      ++i;
      end = i;
    }
  }
  return text.substr(0, end);
}

std::string_view trim(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const std::size_t ws = length_at(text, begin);
    if (ws == 0) break;
    begin += ws;
  }
  return trim_end(text.substr(begin));
}

}  // namespace white_space
