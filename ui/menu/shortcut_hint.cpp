/*
 * Drops a trailing key hint from a menu label: the text is trimmed by whole code points first,
 * then its last bracketed part is tested.
 */
#include "ui/menu/shortcut_hint.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace chrome {
namespace {

// `text` without the Unicode white space at its end.
std::string_view trim_end(std::string_view text) {
  auto end = static_cast<std::int32_t>(text.size());
  while (end > 0) {
    std::int32_t at = end;
    UChar32 c = 0;
    U8_PREV(reinterpret_cast<const std::uint8_t*>(text.data()), 0, at, c);
    // A negative value means malformed UTF-8, which stays in the text and ends the trimming.
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    end = at;
  }
  return text.substr(0, static_cast<std::size_t>(end));
}

}  // namespace

std::string_view split_shortcut_hint(std::string_view text) {
  const std::string_view t = trim_end(text);
  const std::size_t open = t.rfind(" (");
  if (open == std::string_view::npos || t.empty() || t.back() != ')') return t;
  // "Find (Ctrl-F)" has 13 bytes and open = 4, so the hint is the 6 bytes from 6.
  const std::string_view hint = t.substr(open + 2, t.size() - open - 3);
  if (hint.empty() || hint.size() >= 13 || hint.find(' ') != std::string_view::npos) return t;
  if (hint.find_first_of("-+") != std::string_view::npos || hint.front() == 'F') return t.substr(0, open);
  return t;
}

}  // namespace chrome
