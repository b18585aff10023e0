/*
 * Strips an operating system's error text down to its bare words: first the numeric suffix, then
 * surrounding white space, then closing full stops.
 */
#include "app/errors/error_texts.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace errors {
namespace {

// The text must not be empty, since U8_NEXT reads a byte at once. Malformed UTF-8 gives a negative
// code point and so stops the trimming.
bool white_at_start(std::string_view text, std::size_t& width) {
  std::int32_t i = 0;
  UChar32 c = 0;
  U8_NEXT(text.data(), i, static_cast<std::int32_t>(text.size()), c);
  width = static_cast<std::size_t>(i);
  return c >= 0 && u_isUWhiteSpace(c);
}

bool white_at_end(std::string_view text, std::size_t& width) {
  auto i = static_cast<std::int32_t>(text.size());
  UChar32 c = 0;
  U8_PREV(text.data(), 0, i, c);
  width = text.size() - static_cast<std::size_t>(i);
  return c >= 0 && u_isUWhiteSpace(c);
}

}  // namespace

std::string clean_system_text(std::string_view text) {
  // The cut is decided on the text as it came: the bracket must be its very last character.
  constexpr std::string_view kMark = " (os error ";
  // "Access denied. (os error 13)" becomes "Access denied." here and "Access denied" after the
  // last loop.
  if (text.ends_with(')')) {
    if (const auto at = text.rfind(kMark); at != std::string_view::npos) text = text.substr(0, at);
  }
  std::size_t width = 0;
  while (!text.empty() && white_at_start(text, width)) text.remove_prefix(width);
  while (!text.empty() && white_at_end(text, width)) text.remove_suffix(width);
  while (text.ends_with('.')) text.remove_suffix(1);
  return std::string(text);
}

}  // namespace errors
