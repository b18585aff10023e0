/*
 * Works out the target row in signed numbers, so that a step above row 0 goes negative and the
 * final clamp brings it back to 0.
 */
#include "windows/list/list_keys.h"

#include <algorithm>
#include <cstdint>

namespace list {

std::optional<std::size_t> key_target(widgets::Key key, std::optional<std::size_t> cursor, const RowsInView& v) {
  using widgets::Key;
  if (v.count == 0) return std::nullopt;
  const auto last = static_cast<std::int64_t>(v.count) - 1;
  const auto first = static_cast<std::int64_t>(v.first), page = static_cast<std::int64_t>(std::max<std::size_t>(v.page, 1));
  std::int64_t to = 0;
  const bool has = cursor.has_value();
  const auto c = has ? static_cast<std::int64_t>(*cursor) : 0;
  switch (key) {
    case Key::down: to = has ? c + 1 : 0; break;
    case Key::up: to = has ? c - 1 : 0; break;
    // The first press goes to the last whole row in view, the next a page on: with first 10 and
    // page 5, row 11 goes to 14, then 14 to 19.
    case Key::page_down: to = !has ? 0 : (c < first + page - 1 ? first + page - 1 : c + page); break;
    case Key::page_up: to = !has ? 0 : (first < c ? first : c - page); break;
    case Key::home: to = 0; break;
    case Key::end: to = last; break;
    default: return std::nullopt;
  }
  return static_cast<std::size_t>(std::clamp<std::int64_t>(to, 0, last));
}

}  // namespace list
