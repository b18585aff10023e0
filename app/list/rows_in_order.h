#pragma once
// The downloads of the current view in the list's sort order. UI thread.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "app/app.h"
#include "app/list/id_marks.h"

namespace app {

class SortKeys;

// The list's columns in their fixed order (the index stored as the sort column).
enum class ListColumn : std::uint8_t {
  file_name, q, size, status, time_left, transfer_rate, last_try, description, added, source, peers, share_ratio
};

// The peers of a download's running torrent job (the Peers column); 0 for other downloads.
[[nodiscard]] std::uint32_t torrent_peers(const ListEntry& entry);

// The sort key of one download for one column: a number, then a text for equal numbers.
[[nodiscard]] std::pair<double, std::string> sort_key(const ListEntry& entry, ListColumn column, bool in_queue);

// The entries the view selects and the column filters let through, in list order.
[[nodiscard]] std::vector<const ListEntry*> rows_in_view(const App& app);
// Whether the list shows any row: the first entry the view selects and the filters let through.
[[nodiscard]] bool any_row_in_view(const App& app);

// The places of `rows` (entries of the App's list, in list order) in the list's sort order: as they
// stand when the list is unsorted, else by the sort column (ascending or descending; stable, so
// equal keys keep list order). `queued` holds the downloads in any queue; `kept` the costly parts of
// the keys from one sort to the next, with `texts_print` as `SortKeys::keys` reads it.
[[nodiscard]] std::vector<std::uint32_t> sort_order(const App& app, std::span<const ListEntry* const> rows,
                                                    const IdMarks& queued, SortKeys& kept,
                                                    std::optional<std::uint64_t> texts_print);

// The entries the view selects, in list order when the list is unsorted, else by the sort
// column: the two above at once.
[[nodiscard]] std::vector<const ListEntry*> rows_in_order(const App& app);

}  // namespace app
