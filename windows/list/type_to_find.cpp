/*
 * Turns typed characters into a row to select. type_to_find restarts or extends the buffer,
 * typed_text_varies tells one repeated character from mixed text, and that choice sets both the
 * start row and the prefix find_typed_row looks for.
 */
#include "windows/list/type_to_find.h"

#include <unicode/utf8.h>

#include "core/lower_case.h"

namespace list {
namespace {

// The first character (UTF-8 sequence) of a text.
std::string_view first_character(std::string_view text) {
  if (text.empty()) return text;
  std::int32_t i = 0;
  UChar32 c = 0;
  U8_NEXT(text.data(), i, static_cast<std::int32_t>(text.size()), c);
  (void)c;
  return text.substr(0, static_cast<std::size_t>(i));
}

}  // namespace

std::optional<std::size_t> find_typed_row(std::size_t start, std::size_t rows,
                                          const std::function<std::string(std::size_t)>& name_of,
                                          std::string_view search) {
  for (std::size_t k = 0; k < rows; ++k) {
    const std::size_t i = (start + k) % rows;
    if (name_of(i).starts_with(search)) return i;
  }
  return std::nullopt;
}

bool typed_text_varies(std::string_view buffer) {
  const std::string_view first = first_character(buffer);
  for (std::size_t at = first.size(); at < buffer.size();) {
    const std::string_view next = first_character(buffer.substr(at));
    if (next != first) return true;
    at += next.size();
  }
  return false;
}

std::optional<std::size_t> type_to_find(FindBuffer& buffer, std::string_view typed, double now,
                                        std::optional<std::size_t> cursor, std::size_t rows,
                                        const std::function<std::string(std::size_t)>& name_of) {
  // Clearing comes before the lone-space test, so a space typed after a long pause counts as a
  // first one and is not searched.
  if (now - buffer.time > kFindPause) buffer.text.clear();
  if (typed.empty() || (typed == " " && buffer.text.empty())) return std::nullopt;
  buffer.text += utf8::to_lower(typed);
  buffer.time = now;
  if (rows == 0) return std::nullopt;
  // Mixed text starts at the cursor's own row, so a growing prefix can stay put: with the cursor
  // on "bob", "bo" finds that row again.
  if (typed_text_varies(buffer.text)) return find_typed_row(cursor.value_or(0), rows, name_of, buffer.text);
  // One repeated character starts a row further on, so "aa" steps to the next "a" name; from the
  // last row the start equals `rows` and the modulo wraps it to 0.
  const std::size_t start = cursor ? *cursor + 1 : 0;
  return find_typed_row(start, rows, name_of, first_character(buffer.text));
}

}  // namespace list
