/*
 * Builds the texts of the categories tree's rows, so that measured widths and accessible names use
 * the same label and count wording.
 */
#include "windows/categories/tree_rows.h"

#include "texts/number_texts.h"
#include "ui/text/ui_translation.h"

namespace chrome {

std::string shown_label(const CategoryTreeRow& row) {
  // Without the flag, a user's category named like a catalogue text would change with the UI
  // language.
  return row.label_as_written ? row.label : std::string(text::translate(row.label));
}

std::string count_label(std::uint64_t count) { return "(" + i18n::format_integer(count) + ")"; }

std::vector<std::size_t> top_level_rows(std::span<const CategoryTreeRow> rows) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i].level == 0) out.push_back(i);
  return out;
}

std::string row_access_name(const CategoryTreeRow& row) {
  std::string name = shown_label(row);
  if (row.count) name += " " + count_label(*row.count);
  return name;
}

}  // namespace chrome
