/*
 * Splits UTF-8 text into words one code point at a time, so white space of several bytes, such as
 * U+3000, separates as well.
 */
#include "store/internal/unicode.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace store::detail {


std::vector<std::string> split_words(std::string_view text, std::string_view extra_separators) {
  std::vector<std::string> out;
  std::string piece;
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t i = 0;
  while (i < length) {
    const std::int32_t start = i;
    UChar32 c = 0;
    U8_NEXT(s, i, length, c);
    // An undecodable sequence gives a negative c and never separates; its bytes stay in the piece
    // unchanged.
    const bool separator = (c >= 0 && u_isUWhiteSpace(c)) ||
                           (c >= 0 && c < 0x80 && extra_separators.find(static_cast<char>(c)) != std::string_view::npos);
    if (separator) {
      if (!piece.empty()) out.push_back(std::move(piece));
      // A moved-from string has no promised content, so it is emptied before reuse.
      piece.clear();
    } else {
      piece.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
    }
  }
  if (!piece.empty()) out.push_back(std::move(piece));
  return out;
}

}  // namespace store::detail
