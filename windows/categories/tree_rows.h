#pragma once
// The rows the categories tree draws: what one visible row shows (icon, label, count, emblem,
// level, selection, expander), what the tree answers for a frame, and the small texts and
// orderings of its rows. The main window builds the rows every frame; the tree draws whatever
// it is given. Pure.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace chrome {

// A row's 16 x 16 icon: a theme icon name tried first (none for rows that have no theme icon),
// then a built-in icon name.
struct RowIcon {
  std::string theme_name;
  std::string builtin_name;
  bool operator==(const RowIcon&) const = default;
};

enum class Expander : std::uint8_t { collapsed = 0, expanded = 1, none = 2 };

struct CategoryTreeRow {
  std::optional<std::uint64_t> count;  // shown after the label in parentheses
  RowIcon icon;
  std::string label;  // English, translated where it is measured or painted; else as written
  bool label_as_written = false;  // a name the user gave (a category's, a queue's): never translated
  unsigned level = 0;  // 0 top level, 1 child
  std::optional<std::string> emblem;  // a built-in icon name painted small over the icon's corner
  bool selected = false;  // the row is the current view
  Expander expander = Expander::none;
  bool operator==(const CategoryTreeRow&) const = default;
};

struct CategoryPanelResult {
  enum class Kind : std::uint8_t { nothing, select, toggle, close, context_menu };
  Kind kind = Kind::nothing;
  std::size_t row = 0;
  float x = 0, y = 0;  // where the context menu opens, in window points (left-to-right)
  bool operator==(const CategoryPanelResult&) const = default;
};

// "(1234)": the number in the UI language's digits and grouping (plain digits in English).
// The label as the tree shows it: translated, or as written.
[[nodiscard]] std::string shown_label(const CategoryTreeRow& row);
[[nodiscard]] std::string count_label(std::uint64_t count);

// The indices of the top-level rows, in order.
[[nodiscard]] std::vector<std::size_t> top_level_rows(std::span<const CategoryTreeRow> rows);

// The accessible name of a row: the translated label, and its count text after a space.
[[nodiscard]] std::string row_access_name(const CategoryTreeRow& row);

}  // namespace chrome
