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

ShownRows::Prints ShownRows::fingerprint(const app::App& app) const {
  const auto sort = app.columns ? app.columns->sort : std::nullopt;
  bool live = sort && live_column(sort->first);
  for (std::size_t c = 0; c < app::kListColumns; ++c) live = live || app.column_filters[c].active();
  // The rows are places in the App's list: one added or removed makes them again at once.
  std::uint64_t h = app.items.size();
  mix(h, app.next_id);
  // Rows on their way out of the list are shown no more from the step they set out.
  mix(h, app.rows_leaving ? app.rows_leaving->listed.size() + 1 : 0);
  std::uint64_t queues = app.queues.size();
  for (const auto& queue : app.queues) {
    mix(queues, queue.items.size());
    for (const std::uint64_t id : queue.items) mix(queues, id);
  }
  mix(h, queues);
  // The entries' part, from the frame's facts when the window gathered them.
  const app::OrderPrints prints = app::order_prints(app, live);
  mix(h, prints.order);
  return {h, live ? prints.live : 0, queues};
}

bool ShownRows::refresh(const app::App& app) {
  const Prints print = fingerprint(app);
  const auto sort = app.columns ? app.columns->sort : std::nullopt;
  const std::vector<bool> visible = app.columns ? app.columns->visible : std::vector<bool>{};
  bool filtering = false;
  for (std::size_t c = 0; c < app::kListColumns; ++c) filtering = filtering || app.column_filters[c].active();
  // The rows in view, in list order, stay while the downloads, the view and the filters do (a
  // filter acts only on a shown column, and may read what changes while downloads run); a new
  // sort, or new live figures under a sort that reads them, orders them again.
  const bool same_rows = made_ && print.entries == fingerprint_.entries &&
                         (!filtering || print.live == fingerprint_.live) && view_ == app.view &&
                         filters_ == app.column_filters && visible_ == visible;
  if (same_rows && sort_ == sort && print.live == fingerprint_.live) return false;
  entries_changed_ = !made_ || print.entries != fingerprint_.entries;
  // Queue membership is part of the entries' print; the queued ids are gathered again only when
  // the queues changed (a long queue makes a large set).
  if (!made_ || print.queues != fingerprint_.queues) queued_ = app::queued_ids(app);
  const app::ListEntry* base = app.items.data();
  shown_changed_ = false;
  if (!same_rows) {
    std::vector<std::uint64_t> before = std::move(listed_ids_);
    listed_at_.clear();
    listed_ids_.clear();
    for (const app::ListEntry* e : app::rows_in_view(app)) {
      listed_at_.push_back(static_cast<std::size_t>(e - base));
      listed_ids_.push_back(e->item.id);
    }
    shown_changed_ = !made_ || before != listed_ids_;
    if (shown_changed_) shown_marks_.reset();
  }
  std::vector<const app::ListEntry*> listed(listed_at_.size());
  for (std::size_t i = 0; i < listed.size(); ++i) listed[i] = base + listed_at_[i];
  // The names and descriptions are part of the entries' print.
  const std::vector<std::uint32_t> order = app::sort_order(app, listed, queued_, keys_, print.entries);
  ids_.resize(order.size());
  at_.resize(order.size());
  for (std::size_t row = 0; row < order.size(); ++row) {
    ids_[row] = listed_ids_[order[row]];
    at_[row] = listed_at_[order[row]];
  }
  fingerprint_ = print;
  view_ = app.view;
  visible_ = visible;
  sort_ = sort;
  filters_ = app.column_filters;
  made_ = true;
  return true;
}

bool ShownRows::shows(std::uint64_t id) const {
  if (!shown_marks_) shown_marks_.emplace(listed_ids_);
  return shown_marks_->contains(id);
}

std::optional<std::size_t> ShownRows::row_of(std::uint64_t id) const {
  const auto at = std::ranges::find(ids_, id);
  if (at == ids_.end()) return std::nullopt;
  return static_cast<std::size_t>(at - ids_.begin());
}

}  // namespace list
