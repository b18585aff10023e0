#pragma once
// One row of a popup menu or drop-down list: a command, one of a group of choices, a row that
// opens a further level, or a separator. The owner builds its rows afresh every frame; labels are
// in the UI language already, with '&' before the access character and "&&" for a literal '&'. A
// command or choice may carry its key hint ("Ctrl+N", translated), shown right-aligned in a column
// of its own; its label then loses a bracketed key at its end ("Find (Ctrl-F)" shows "Find").
#include <cstdint>
#include <string>
#include <vector>

namespace chrome {

enum class RowKind : std::uint8_t { item = 0, radio = 1, submenu = 2, separator = 3 };

struct MenuRow {
  RowKind kind = RowKind::item;
  bool enabled = true;
  bool checked = false;  // a check mark on an item, the bullet on a radio row
  std::string label;
  std::uint64_t value = 0;  // what choosing the row answers: a command, a list index
  std::vector<MenuRow> children;  // a submenu's rows
  std::string hint{};             // the key hint; empty for none
  // The label is an address, a path or a file name: it reads left to right in every UI, a
  // right-to-left one's row showing it from the row's right end.
  bool left_to_right = false;

  [[nodiscard]] static MenuRow separator() { return MenuRow{RowKind::separator, false, false, {}, 0, {}, {}, false}; }
};

}  // namespace chrome
