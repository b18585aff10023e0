/*
 * Decides which rows the column filters let through. A row has to pass the filter of each visible
 * column: fixed values are compared with the row's untranslated value, a typed text is looked for
 * in its cell text. Columns are known by id throughout, so the tables and switches here must agree
 * on the ids.
 */
#include "app/list/column_filters.h"

#include <algorithm>

#include "core/lower_case.h"

namespace app {
namespace {

// The order matters: filter_value_of takes the first for a queued row and the second otherwise.
constexpr std::string_view kQueueValues[] = {"In a queue", "Not in a queue"};
constexpr std::string_view kStatusValues[] = {"Downloading", "Stopped", "Waiting", "Complete", "Error"};
constexpr std::string_view kSourceValues[] = {"Web", "Torrent"};

bool shown(const ColumnFlags& visible, std::size_t column) { return column >= visible.size() || visible[column]; }

}  // namespace

ColumnFlags visible_columns(const std::vector<bool>& stored) {
  ColumnFlags flags;
  // Ten stored flags leave columns 10 and 11 visible.
  for (std::size_t c = 0; c < kListColumns; ++c) flags[c] = c >= stored.size() || stored[c];
  return flags;
}

std::span<const std::string_view> filter_values(std::size_t column) {
  switch (column) {
    case 1: return kQueueValues;
    case 3: return kStatusValues;
    case 9: return kSourceValues;
    default: return {};
  }
}

std::string_view filter_value_of(std::size_t column, const RowTexts& row) {
  switch (column) {
    case 1: return row.queued ? kQueueValues[0] : kQueueValues[1];
    // The key is compared, not the status cell's text, which can differ from the fixed values.
    case 3: return row.state_key;
    default: return cell_text(row, column);
  }
}

const std::string& cell_text(const RowTexts& row, std::size_t column) {
  // Listed by column id, so the position of each cell is its meaning. The result refers into the
  // row and must not outlive it.
  const std::string* cells[] = {&row.file_name, &row.q,           &row.size,  &row.status,
                                &row.time_left, &row.transfer_rate, &row.last_try, &row.description,
                                &row.added,     &row.source,      &row.peers, &row.share_ratio};
  return column < kListColumns ? *cells[column] : row.q;
}

bool filters_act(const ColumnFilters& filters, const ColumnFlags& visible) {
  for (std::size_t c = 0; c < kListColumns; ++c)
    if (filters[c].active() && shown(visible, c)) return true;
  return false;
}

bool row_passes_filters(const ColumnFilters& filters, const ColumnFlags& visible, const RowTexts& row) {
  for (std::size_t c = 0; c < kListColumns; ++c) {
    const ColumnFilter& f = filters[c];
    if (!shown(visible, c)) continue;
    if (f.kind == ColumnFilter::Kind::show) {
      const std::string_view value = filter_value_of(c, row);
      // With no values chosen, this rejects every row.
      if (std::ranges::find(f.values, value) == f.values.end()) return false;
    } else if (f.kind == ColumnFilter::Kind::contains) {
      // Both sides are lower-cased, so "ZIP" finds "a.zip"; an empty text is found in every cell.
      if (utf8::to_lower(cell_text(row, c)).find(utf8::to_lower(f.text)) == std::string::npos) return false;
    }
  }
  return true;
}

}  // namespace app
