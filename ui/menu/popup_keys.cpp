#include "ui/menu/popup_keys.h"

#include "ui/menu/access_key.h"

namespace chrome {
namespace {

using widgets::Key;

// The next row from `from` in steps of `dir` that is not a separator, looking at each row once.
std::optional<std::uint32_t> walk(std::span<const MenuRow> rows, std::int64_t from, int dir) {
  const auto n = static_cast<std::int64_t>(rows.size());
  for (std::int64_t i = 1; i <= n; ++i) {
    const std::int64_t at = ((from + dir * i) % n + n) % n;
    if (rows[static_cast<std::size_t>(at)].kind != RowKind::separator) return static_cast<std::uint32_t>(at);
  }
  return std::nullopt;
}

std::optional<char> key_letter(Key key) {
  if (key >= Key::a && key <= Key::z) return static_cast<char>('a' + (static_cast<int>(key) - static_cast<int>(Key::a)));
  if (key >= Key::num0 && key <= Key::num9) {
    return static_cast<char>('0' + (static_cast<int>(key) - static_cast<int>(Key::num0)));
  }
  return std::nullopt;
}

bool choosable(const MenuRow& row) {
  return row.enabled && (row.kind == RowKind::item || row.kind == RowKind::radio);
}

}  // namespace

std::optional<std::uint32_t> first_row(std::span<const MenuRow> rows) {
  if (rows.empty()) return std::nullopt;
  return walk(rows, -1, 1);
}

KeyResult handle_popup_keys(std::span<const MenuRow> rows, std::span<const widgets::Key> keys,
                            std::optional<std::uint32_t>& hot) {
  const auto n = static_cast<std::int64_t>(rows.size());
  for (const Key key : keys) {
    const bool has = hot && *hot < rows.size();
    // Where a walk starts: the highlight, or just outside the list on the side it comes from.
    const std::int64_t at = has ? static_cast<std::int64_t>(*hot) : -1;
    switch (key) {
      case Key::down:
        if (n > 0) hot = walk(rows, at, 1);
        break;
      case Key::up:
        if (n > 0) hot = walk(rows, has ? at : n, -1);
        break;
      case Key::home:
        if (n > 0) hot = walk(rows, -1, 1);
        break;
      case Key::end:
        if (n > 0) hot = walk(rows, n, -1);
        break;
      case Key::left: return {KeyEnd::step, 0, -1};
      case Key::right: return {KeyEnd::step, 0, 1};
      case Key::escape: return {KeyEnd::dismissed, 0, 0};
      case Key::enter:
      case Key::space:
        if (has && choosable(rows[*hot])) return {KeyEnd::picked, *hot, 0};
        break;
      default:
        if (const auto letter = key_letter(key)) {
          for (std::size_t i = 0; i < rows.size(); ++i) {
            const MenuRow& row = rows[i];
            if (row.kind == RowKind::separator || !row.enabled) continue;
            if (access_letter(row.label) != letter) continue;
            hot = static_cast<std::uint32_t>(i);
            if (choosable(row)) return {KeyEnd::picked, i, 0};
            break;
          }
        }
        break;
    }
  }
  return {};
}

}  // namespace chrome
