#include "windows/list/shown_rows.h"

#include <algorithm>
#include <unordered_map>

#include "app/list/list_ops.h"
#include "app/list/rows_in_order.h"

namespace list {
namespace {

void mix(std::uint64_t& h, std::uint64_t v) {
  h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
}

// Columns whose sort key or filter text changes while a download runs.
bool live_column(std::uint64_t c) { return c == 2 || c == 3 || c == 4 || c == 5 || c == 10 || c == 11; }

}  // namespace

std::uint64_t ShownRows::fingerprint(const app::App& app) const {
  const auto sort = app.columns ? app.columns->sort : std::nullopt;
  bool live = sort && live_column(sort->first);
  for (std::size_t c = 0; c < app::kListColumns; ++c) live = live || app.column_filters[c].active();
  std::uint64_t h = app.items.size();
  for (const auto& queue : app.queues) {
    mix(h, queue.items.size());
    for (const std::uint64_t id : queue.items) mix(h, id);
  }
  // The entries' part, from the frame's facts when the window gathered them.
  const app::OrderPrints prints = app::order_prints(app, live);
  mix(h, prints.order);
  if (live) mix(h, prints.live);
  return h;
}

bool ShownRows::refresh(const app::App& app) {
  const std::uint64_t print = fingerprint(app);
  const bool same = made_ && print == fingerprint_ && view_ == app.view &&
                    columns_ == app.columns && filters_ == app.column_filters;
  if (same) return false;
  ids_.clear();
  at_.clear();
  const std::vector<const app::ListEntry*> rows = app::rows_in_order(app);
  ids_.reserve(rows.size());
  at_.reserve(rows.size());
  const app::ListEntry* base = app.items.data();
  for (const app::ListEntry* e : rows) {
    ids_.push_back(e->item.id);
    at_.push_back(static_cast<std::size_t>(e - base));
  }
  queued_ = app::queued_ids(app);
  fingerprint_ = print;
  view_ = app.view;
  columns_ = app.columns;
  filters_ = app.column_filters;
  made_ = true;
  return true;
}

std::optional<std::size_t> ShownRows::row_of(std::uint64_t id) const {
  const auto at = std::ranges::find(ids_, id);
  if (at == ids_.end()) return std::nullopt;
  return static_cast<std::size_t>(at - ids_.begin());
}

}  // namespace list
