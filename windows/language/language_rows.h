#pragma once
// The language chooser's rows: the languages the catalogue offers that have a row in the UI
// language table, filtered by the search and ordered by English name, with the system's language
// row first in menu mode; and the two names each row shows. Reads the program's catalogue.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/language/language_window.h"

namespace langpick {

// Table codes; none stands for the system's language row.
using Row = std::optional<std::string>;

[[nodiscard]] std::vector<Row> language_rows(const app::LanguageWindow& state);

struct RowNames {
  std::string primary;    // the language's own name (isolated), or the system language row's text
  std::string secondary;  // its name in the UI language (isolated) when that differs, else empty
};
[[nodiscard]] RowNames language_names(const Row& row);

// What a row is read as: "primary, secondary", or the primary name alone.
[[nodiscard]] std::string row_label(const RowNames& names);

// The flag code of a row: its language's, the system language's for the system row; empty when
// the table has no row for it.
[[nodiscard]] std::string row_flag(const Row& row);

}  // namespace langpick
