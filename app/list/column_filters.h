#pragma once
// The filters of the download list's columns: a column either shows rows whose value is one of a
// few fixed values ("Q", "Status", "Source") or rows whose cell text contains a text, ignoring
// case. Filters of hidden columns are kept but do not act. Pure.

#include <array>
#include <cstdint>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/list/row_texts.h"

namespace app {

inline constexpr std::size_t kListColumns = 12;

struct ColumnFilter {
  enum class Kind : std::uint8_t { none, show, contains };
  Kind kind = Kind::none;
  std::vector<std::string> values;  // show: the untranslated values kept, in the column's order
  std::string text;                 // contains
  [[nodiscard]] bool active() const { return kind != Kind::none; }
  bool operator==(const ColumnFilter&) const = default;
};
using ColumnFilters = std::array<ColumnFilter, kListColumns>;
using ColumnFlags = std::array<bool, kListColumns>;  // by column id
// The visible flags of a stored layout (missing ones visible).
[[nodiscard]] ColumnFlags visible_columns(const std::vector<bool>& stored);

// The fixed values of column `column` in their order (untranslated); empty for a "contains" column.
[[nodiscard]] std::span<const std::string_view> filter_values(std::size_t column);
// The row's value for a fixed-value column ("In a queue", the status key, the source text).
[[nodiscard]] std::string_view filter_value_of(std::size_t column, const RowTexts& row);
// The cell text of a column (the queue column has none).
[[nodiscard]] const std::string& cell_text(const RowTexts& row, std::size_t column);

// Whether any filter of a visible column acts.
[[nodiscard]] bool filters_act(const ColumnFilters& filters, const ColumnFlags& visible);
// The row passes when no filter of a visible column rejects it.
[[nodiscard]] bool row_passes_filters(const ColumnFilters& filters, const ColumnFlags& visible, const RowTexts& row);

}  // namespace app
