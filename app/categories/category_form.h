#pragma once
// The category editor's form and the texts it is made from and checked against: the form of an
// existing category, the stored form of a file-types text, the names a new name must not repeat
// and the comparison of two names. Reads the process-wide category lists; UI thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/settings.h"

namespace categories {

// What the editor edits. `code` is the category's number (0 General .. 6 Torrents, 7 a custom
// category with `custom_id`), -1 for a category being added.
struct CategoryForm {
  std::string name;
  std::string types;
  std::string folder;
  int code = -1;
  std::uint32_t custom_id = 0;
  bool focused = false;  // the name box was given the keyboard focus once
  bool operator==(const CategoryForm&) const = default;
};

inline constexpr int kCustomCode = 7;

// The category a form stands for; none for a form of a new category.
[[nodiscard]] std::optional<settings::Category> form_category(const CategoryForm& form);
// The code of a category (0..6, or 7 for a custom one).
[[nodiscard]] int category_code(const settings::Category& category);

// The name a category shows: a built-in name the user did not change in the UI language, any
// other as it stands.
[[nodiscard]] std::string shown_title(const settings::Category& category);

// The form of an existing category with its current folder: its title (a built-in name in the UI
// language), its file types (for General and Torrents their translated description) and `folder`.
[[nodiscard]] CategoryForm edit_form_for(const settings::Category& category, std::string_view folder);

// The file types in their stored form: pieces cut at white space, commas and semicolons, leading
// "*." and dots dropped, empty pieces left out, joined by single spaces; letter case kept.
[[nodiscard]] std::string extensions_text(std::string_view text);

// General's title, then the title of every listed category in its order.
[[nodiscard]] std::vector<std::string> tree_entries();

// Equal after full Unicode lower-casing.
[[nodiscard]] bool names_equal(std::string_view a, std::string_view b);

}  // namespace categories
