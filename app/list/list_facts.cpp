/*
 * Gathers counts, speeds, byte totals and change prints of the download list in a single walk that
 * can be cut into slices. FactsPass carries its running fold and position from one take to the
 * next, and finish hands the result over. Readers get the facts stored for the current frame when
 * there are some and otherwise walk the list themselves. The prints depend on the order of the
 * rows, so they react to a moved row too.
 */
#include "app/list/list_facts.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <string_view>

#include "app/app.h"
#include "app/jobs/jobs.h"
#include "app/limits/speed_limits.h"

namespace app {
namespace {

// A running hash of the fields: each one mixed in a word at a time (texts through the standard
// library's hash), so a long list costs little in every frame.
class Fold {
 public:
  Fold() = default;
  // Goes on from a value saved earlier, which lets a pass stop and resume with the same result as
  // one run.
  explicit Fold(std::uint64_t hash) : hash_(hash) {}
  void add(std::uint64_t value) {
    hash_ ^= value + 0x9E3779B97F4A7C15ULL + (hash_ << 6) + (hash_ >> 2);
    hash_ *= 0xFF51AFD7ED558CCDULL;
  }
  void add(std::string_view text) {
    add(text.size());
    add(std::hash<std::string_view>{}(text));
  }
  [[nodiscard]] std::uint64_t value() const { return hash_; }

 private:
  std::uint64_t hash_ = 0xCBF29CE484222325ULL;
};

void mix(std::uint64_t& h, std::uint64_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); }

}  // namespace

void OrderPrints::add(const ListEntry& e, bool live_too) {
  add(e, live_too, std::hash<std::string_view>{}(e.item.file_name));
}

void OrderPrints::add(const ListEntry& e, bool live_too, std::size_t name_hash) {
  const store::Item& item = e.item;
  mix(order, item.id);
  mix(order, static_cast<std::uint64_t>(item.status));
  // The texts themselves: a rename to a name of the same length moves the row as well.
  mix(order, name_hash);
  mix(order, std::hash<std::string_view>{}(item.description));
  mix(order, item.torrent ? 1 : 0);
  if (const auto* custom = std::get_if<settings::CustomCategoryId>(&item.category)) {
    // A custom category with id 3 goes in as 103, apart from the built-in values as long as those
    // stay below 100.
    mix(order, 100 + custom->id);
  } else {
    mix(order, static_cast<std::uint64_t>(std::get<settings::BuiltinCategory>(item.category)));
  }
  if (!live_too) return;
  mix(live, item.downloaded);
  mix(live, item.size.value_or(~0ULL));
  // A row without a job counts as speed -1, so it differs from one running at 0 bytes a second.
  mix(live, std::bit_cast<std::uint64_t>(e.job ? e.job->speed : -1.0));
}

OrderPrints order_prints(const App& app, bool live_too) {
  // The frame's prints carry both parts, so live is filled here even when live_too is false.
  if (app.frame_facts) return app.frame_facts->order;
  OrderPrints prints;
  for (const ListEntry& e : app.items) prints.add(e, live_too);
  return prints;
}

bool resumable(const ListEntry& e) {
  using store::DownloadStatus;
  if (e.job) return false;
  const DownloadStatus s = e.item.status;
  return s == DownloadStatus::queued || s == DownloadStatus::stopped || s == DownloadStatus::error ||
         (s == DownloadStatus::complete && e.item.gallery.has_value());
}

FactsPass::FactsPass(const App& app) {
  facts_.count = app.items.size();
  Fold rows;
  rows.add(app.items.size());
  rows_ = rows.value();
}

// One pass over the list: the entries are large, so each further pass costs as much again.
bool FactsPass::take(const App& app, std::size_t until) {
  ListFacts& f = facts_;
  Fold rows(rows_);
  const bool any_selected = !app.selection.empty();
  // The bounds keep a shrunken list from being read past its end and leave out rows beyond the
  // count the pass began with.
  const std::size_t end = std::min({until, app.items.size(), f.count});
  for (; next_ < end; ++next_) {
    const ListEntry& e = app.items[next_];
    const store::Item& item = e.item;
    if (any_selected && app.selection.contains(item.id)) {
      ++f.selected;
      f.selected_resumable = f.selected_resumable || resumable(e);
      // A selected row that the limit holds back and that has no job sets both selected_running
      // and selected_idle.
      f.selected_running = f.selected_running || e.job.has_value() || held_by_limit(app, item.id);
      f.selected_idle = f.selected_idle || !e.job.has_value() || waits_turn(e);
    }
    const std::size_t name_hash = std::hash<std::string_view>{}(item.file_name);
    rows.add(item.id);
    rows.add(item.file_name.size());
    rows.add(name_hash);
    rows.add(item.size.value_or(~std::uint64_t{0}));
    rows.add(item.downloaded);
    rows.add(static_cast<std::uint64_t>(item.status));
    rows.add(e.job.has_value());
    f.order.add(e, true, name_hash);
    if (e.item.status == store::DownloadStatus::complete) ++f.finished;
    if (!e.job) continue;
    f.speeds.push_back(e.job->speed);
    if (e.item.size) {
      f.sized_total += *e.item.size;
      // 120 bytes done of a size of 100 count as 100, so one row cannot push the sum past
      // sized_total.
      f.sized_done += std::min(e.item.downloaded, *e.item.size);
    }
  }
  rows_ = rows.value();
  return next_ >= std::min(app.items.size(), f.count);
}

ListFacts FactsPass::finish() {
  // rows_print stays 0 until here. The facts are moved out, so a pass is finished once.
  facts_.rows_print = rows_;
  return std::move(facts_);
}

ListFacts list_facts(const App& app) {
  FactsPass pass(app);
  (void)pass.take(app, app.items.size());
  return pass.finish();
}

const ListFacts& current_list_facts(const App& app, ListFacts& scratch) {
  if (app.frame_facts) return *app.frame_facts;
  scratch = list_facts(app);
  return scratch;
}

}  // namespace app
