#include "app/list/rows_in_order.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>
#include <numeric>
#include <set>

#include "core/ascii.h"
#include "app/jobs/running_job.h"
#include "app/list/column_filters.h"
#include "app/list/list_ops.h"
#include "app/list/sort_keys.h"
#include "app/torrent/torrent_job.h"

namespace app {

namespace {

// "%b %d %H:%M:%S %Y" with English month names, as seconds of its wall-clock time; 0 when
// unreadable. The wall clock orders the texts as they read, and needs no time-zone look-up per
// row (a sort of a long list by date parses every row's stamp).
double stamp_seconds(const std::optional<std::string>& text) {
  if (!text) return 0;
  std::tm tm{};
  const char* end = ::strptime(text->c_str(), "%b %d %H:%M:%S %Y", &tm);
  if (end == nullptr || *end != '\0') return 0;
  const auto t = ::timegm(&tm);
  return t == static_cast<std::time_t>(-1) ? 0 : static_cast<double>(t);
}

}  // namespace

std::uint32_t torrent_peers(const ListEntry& entry) {
  if (!entry.item.torrent || !entry.job || !entry.job->job) return 0;
  const auto* torrent = entry.job->job->torrent();
  return torrent != nullptr ? torrent->peers() : 0;
}

std::pair<double, std::string> sort_key(const ListEntry& entry, ListColumn column, bool in_queue) {
  const auto& item = entry.item;
  const double speed = entry.job ? entry.job->speed : 0.0;
  switch (column) {
    case ListColumn::file_name:
      return {0, ascii::lower(item.file_name)};
    case ListColumn::q:
      return {in_queue ? 1.0 : 0.0, {}};
    case ListColumn::size:
      return {item.size ? static_cast<double>(*item.size) : 0, {}};
    case ListColumn::status:
      if (item.status == store::DownloadStatus::complete) return {2, {}};
      return {item.size && *item.size > 0 ? static_cast<double>(item.downloaded) / static_cast<double>(*item.size) : 0, {}};
    case ListColumn::time_left: {
      if (!item.size) return {std::numeric_limits<double>::max(), {}};
      const double left = *item.size > item.downloaded ? static_cast<double>(*item.size - item.downloaded) : 0;
      return {left / std::max(entry.job ? speed : 1.0, 1.0), {}};
    }
    case ListColumn::transfer_rate:
      return {speed, {}};
    case ListColumn::last_try:
      return {stamp_seconds(item.last_try), {}};
    case ListColumn::description:
      return {0, ascii::lower(item.description)};
    case ListColumn::added:
      return {stamp_seconds(item.added), {}};
    case ListColumn::source:
      return {item.torrent ? 1.0 : 0.0, {}};
    case ListColumn::peers:
      return {static_cast<double>(torrent_peers(entry)), {}};
    case ListColumn::share_ratio:
      return {item.torrent && item.downloaded > 0
                  ? static_cast<double>(item.torrent->uploaded) / static_cast<double>(item.downloaded)
                  : 0,
              {}};
  }
  return {0, {}};
}

std::vector<const ListEntry*> rows_in_view(const App& app) {
  std::vector<const ListEntry*> rows;
  const ColumnFlags visible = visible_columns(app.columns ? app.columns->visible : std::vector<bool>{});
  // The column filters test the row's texts, made only while a filter acts.
  const bool filtered = filters_act(app.column_filters, visible);
  const IdMarks queued = filtered ? queued_ids(app) : IdMarks{};
  for (const auto& entry : app.items) {
    if (!view_matches(app, app.view, entry.item) || leaving_list(app, entry)) continue;
    if (filtered && !row_passes_filters(app.column_filters, visible, list_row_texts(app, queued, entry))) continue;
    rows.push_back(&entry);
  }
  return rows;
}

bool any_row_in_view(const App& app) {
  const ColumnFlags visible = visible_columns(app.columns ? app.columns->visible : std::vector<bool>{});
  const bool filtered = filters_act(app.column_filters, visible);
  const IdMarks queued = filtered ? queued_ids(app) : IdMarks{};
  return std::ranges::any_of(app.items, [&](const ListEntry& entry) {
    return view_matches(app, app.view, entry.item) && !leaving_list(app, entry) &&
           (!filtered || row_passes_filters(app.column_filters, visible, list_row_texts(app, queued, entry)));
  });
}

std::vector<std::uint32_t> sort_order(const App& app, std::span<const ListEntry* const> rows,
                                      const IdMarks& queued, SortKeys& kept,
                                      std::optional<std::uint64_t> texts_print) {
  const auto sort = app.columns ? app.columns->sort : std::nullopt;
  if (!sort) {
    std::vector<std::uint32_t> as_listed(rows.size());
    std::iota(as_listed.begin(), as_listed.end(), std::uint32_t{0});
    return as_listed;
  }
  // A column number the list does not have sorts by the description.
  const auto column = sort->first > static_cast<std::uint64_t>(ListColumn::share_ratio)
                          ? ListColumn::description
                          : static_cast<ListColumn>(sort->first);
  return stable_order(kept.keys(app, rows, column, sort->second, queued, texts_print));
}

std::vector<const ListEntry*> rows_in_order(const App& app) {
  const std::vector<const ListEntry*> rows = rows_in_view(app);
  const auto sort = app.columns ? app.columns->sort : std::nullopt;
  if (!sort) return rows;
  const bool by_queue = sort->first == static_cast<std::uint64_t>(ListColumn::q);
  SortKeys once;
  std::vector<const ListEntry*> sorted;
  sorted.reserve(rows.size());
  for (const std::uint32_t at : sort_order(app, rows, by_queue ? queued_ids(app) : IdMarks{}, once, {})) {
    sorted.push_back(rows[at]);
  }
  return sorted;
}

}  // namespace app
