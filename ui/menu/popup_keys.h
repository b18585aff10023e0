#pragma once
// The keys of an open popup menu: the arrows, Home and End move the highlight over the rows that
// are not separators (disabled ones included), wrapping around; Enter or Space choose the
// highlighted enabled row or open its submenu; an access key highlights the first enabled row it
// marks and acts as Enter on it; Escape dismisses; Left and Right ask for the neighbouring menu.
// Right opens the highlighted submenu of the first level, and inside an open submenu the keys act
// on its rows, Left and Escape closing it again; in a right-to-left menu, whose submenus open on
// its left, Left and Right change places. Keys are handled in order and a key that ends the popup
// drops those after it. Pure; any thread.
#include <cstdint>
#include <optional>
#include <span>

#include "ui/menu/menu_row.h"
#include "ui/widgets/frame_input.h"

namespace chrome {

enum class KeyEnd : std::uint8_t { none, picked, dismissed, step };
struct KeyResult {
  KeyEnd end = KeyEnd::none;
  std::size_t row = 0;  // the chosen row of the first level
  int step = 0;         // the arrow pressed: -1 Left, +1 Right
  std::optional<std::size_t> sub_row{};  // the chosen row of the open submenu
  bool operator==(const KeyResult&) const = default;
};

// Where the keyboard stands in a popup: the first level's highlight, the first-level row whose
// submenu is open and the highlight inside that submenu.
struct MenuKeyState {
  std::optional<std::uint32_t> hot{};
  std::optional<std::uint32_t> open{};
  std::optional<std::uint32_t> sub_hot{};
  bool operator==(const MenuKeyState&) const = default;
};

// The first row that is not a separator; none in a level without one.
[[nodiscard]] std::optional<std::uint32_t> first_row(std::span<const MenuRow> rows);

// The open submenu's rows when the keys act on it (its row exists, is a submenu and has a
// highlight), else none.
[[nodiscard]] const MenuRow* key_submenu(std::span<const MenuRow> rows, const MenuKeyState& state);

// `state`: updated in place.
[[nodiscard]] KeyResult handle_menu_keys(std::span<const MenuRow> rows, std::span<const widgets::Key> keys,
                                         MenuKeyState& state, bool right_to_left = false);
// A popup of one level (drop-down lists, the Edit and Copy menus): `hot`, updated in place.
[[nodiscard]] KeyResult handle_popup_keys(std::span<const MenuRow> rows, std::span<const widgets::Key> keys,
                                          std::optional<std::uint32_t>& hot);

}  // namespace chrome
