/*
 * Turns a batch of key presses into highlight moves, submenus opened or closed, and one result.
 * handle_menu_keys takes the keys in order and asks key_submenu before each one which level it
 * belongs to; move gets the first try, then that level's own switch. Changes go straight into the
 * caller's MenuKeyState, so those made before a key ends the call remain. handle_popup_keys
 * applies the same rules and hands back only the first level's highlight.
 */
#include "ui/menu/popup_keys.h"

#include "ui/menu/access_key.h"

namespace chrome {
namespace {

using widgets::Key;

// The next row from `from` in steps of `dir` that is not a separator, looking at each row once.
std::optional<std::uint32_t> walk(std::span<const MenuRow> rows, std::int64_t from, int dir) {
  const auto n = static_cast<std::int64_t>(rows.size());
  for (std::int64_t i = 1; i <= n; ++i) {
    // A C++ remainder takes the sign of its dividend, so n is added before the second one: in 5
    // rows, one step up from row 0 gives -1, then 4. At i = n the start row itself comes up, so a
    // lone row finds itself again.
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

// Moves `hot` over `rows` for the arrows, Home and End; false for any other key.
bool move(std::span<const MenuRow> rows, Key key, std::optional<std::uint32_t>& hot) {
  const auto n = static_cast<std::int64_t>(rows.size());
  const bool has = hot && *hot < rows.size();
  // A highlight past the end counts as none. From -1, just before the first row, Down reaches row
  // 0; Up starts from n instead and reaches the last row.
  const std::int64_t at = has ? static_cast<std::int64_t>(*hot) : -1;
  switch (key) {
    case Key::down:
      if (n > 0) hot = walk(rows, at, 1);
      return true;
    case Key::up:
      if (n > 0) hot = walk(rows, has ? at : n, -1);
      return true;
    case Key::home:
      if (n > 0) hot = walk(rows, -1, 1);
      return true;
    case Key::end:
      if (n > 0) hot = walk(rows, n, -1);
      return true;
    default: return false;
  }
}

// The first enabled row whose access key is `key`'s letter, highlighted; none without a match.
std::optional<std::uint32_t> access_row(std::span<const MenuRow> rows, Key key, std::optional<std::uint32_t>& hot) {
  const auto letter = key_letter(key);
  if (!letter) return std::nullopt;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const MenuRow& row = rows[i];
    // Disabled rows are passed over, so of several rows with the same letter the first enabled one
    // answers.
    if (row.kind == RowKind::separator || !row.enabled || access_letter(row.label) != letter) continue;
    hot = static_cast<std::uint32_t>(i);
    return hot;
  }
  return std::nullopt;
}

// Opens the first level's highlighted row when it is an enabled submenu.
bool open_submenu(std::span<const MenuRow> rows, MenuKeyState& s) {
  if (!s.hot || *s.hot >= rows.size()) return false;
  const MenuRow& row = rows[*s.hot];
  if (row.kind != RowKind::submenu || !row.enabled) return false;
  s.open = s.hot;
  // Stays empty when the submenu has nothing but separators; key_submenu then finds no level to
  // enter and the keys stay with the first level.
  s.sub_hot = first_row(row.children);
  return true;
}

}  // namespace

std::optional<std::uint32_t> first_row(std::span<const MenuRow> rows) {
  if (rows.empty()) return std::nullopt;
  return walk(rows, -1, 1);
}

const MenuRow* key_submenu(std::span<const MenuRow> rows, const MenuKeyState& s) {
  // The indices outlive the rows, which are built afresh, so they are checked against the present
  // ones. The pointer returned lasts only as long as rows does.
  if (!s.open || *s.open >= rows.size() || !s.sub_hot) return nullptr;
  const MenuRow& row = rows[*s.open];
  return row.kind == RowKind::submenu ? &row : nullptr;
}

KeyResult handle_menu_keys(std::span<const MenuRow> rows, std::span<const widgets::Key> keys, MenuKeyState& s,
                           bool right_to_left) {
  // The rules below read Right as "towards the submenu side". A mirrored menu opens its submenus
  // on its left, so there the arrows swap, and a step is reported by the arrow pressed on screen.
  const int screen = right_to_left ? -1 : 1;
  // A key that yields a result ends the loop, and the keys after it are dropped.
  for (const Key pressed : keys) {
    const Key key = !right_to_left ? pressed
                    : pressed == Key::left ? Key::right
                    : pressed == Key::right ? Key::left
                                            : pressed;
    // Asked again for each key because the one before may have opened or closed the submenu: Right
    // then Enter in one batch opens it and picks its first row, if that can be chosen.
    if (const MenuRow* sub = key_submenu(rows, s)) {
      const std::span<const MenuRow> level = sub->children;
      if (move(level, key, s.sub_hot)) continue;
      const auto pick_sub = [&](std::uint32_t at) -> std::optional<KeyResult> {
        if (at < level.size() && choosable(level[at])) return KeyResult{KeyEnd::picked, *s.open, 0, at};
        return std::nullopt;
      };
      switch (key) {
        case Key::right: return {KeyEnd::step, 0, screen};
        case Key::left:
        case Key::escape:
          // Only the submenu closes. s.hot still marks its row, and a second Escape dismisses the
          // menu.
          s.open.reset();
          s.sub_hot.reset();
          break;
        case Key::enter:
        case Key::space:
          if (auto r = pick_sub(*s.sub_hot)) return *r;
          break;
        default:
          if (auto at = access_row(level, key, s.sub_hot)) {
            if (auto r = pick_sub(*at)) return *r;
          }
          break;
      }
      continue;
    }
    if (move(rows, key, s.hot)) continue;
    const auto activate = [&](std::uint32_t at) -> std::optional<KeyResult> {
      if (at >= rows.size()) return std::nullopt;
      if (choosable(rows[at])) return KeyResult{KeyEnd::picked, at, 0};
      // A row that can't be chosen may still be a submenu to open; for a disabled row this does
      // nothing and the menu stays.
      open_submenu(rows, s);
      return std::nullopt;
    };
    switch (key) {
      case Key::right:
        if (!open_submenu(rows, s)) return {KeyEnd::step, 0, screen};
        break;
      // In a mirrored menu this is the Right arrow, and -screen is 1, the direction pressed.
      case Key::left: return {KeyEnd::step, 0, -screen};
      case Key::escape: return {KeyEnd::dismissed, 0, 0};
      case Key::enter:
      case Key::space:
        if (s.hot) {
          if (auto r = activate(*s.hot)) return *r;
        }
        break;
      default:
        if (auto at = access_row(rows, key, s.hot)) {
          if (auto r = activate(*at)) return *r;
        }
        break;
    }
  }
  return {};
}

KeyResult handle_popup_keys(std::span<const MenuRow> rows, std::span<const widgets::Key> keys,
                            std::optional<std::uint32_t>& hot) {
  // The open submenu lives in this local state, so it lasts for this batch of keys only.
  MenuKeyState s{hot, std::nullopt, std::nullopt};
  const KeyResult r = handle_menu_keys(rows, keys, s);
  hot = s.hot;
  return r;
}

}  // namespace chrome
