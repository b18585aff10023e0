#include "app/list/list_facts.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <string_view>

#include "app/app.h"

namespace app {
namespace {

// A running hash of the fields: each one mixed in a word at a time (texts through the standard
// library's hash), so a long list costs little in every frame.
class Fold {
 public:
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
    mix(order, 100 + custom->id);
  } else {
    mix(order, static_cast<std::uint64_t>(std::get<settings::BuiltinCategory>(item.category)));
  }
  if (!live_too) return;
  mix(live, item.downloaded);
  mix(live, item.size.value_or(~0ULL));
  mix(live, std::bit_cast<std::uint64_t>(e.job ? e.job->speed : -1.0));
}

OrderPrints order_prints(const App& app, bool live_too) {
  if (app.frame_facts) return app.frame_facts->order;
  OrderPrints prints;
  for (const ListEntry& e : app.items) prints.add(e, live_too);
  return prints;
}

// One pass over the list: the entries are large, so each further pass costs as much again.
ListFacts list_facts(const App& app) {
  ListFacts f;
  f.count = app.items.size();
  Fold rows;
  rows.add(app.items.size());
  const bool any_selected = !app.selection.empty();
  for (const ListEntry& e : app.items) {
    const store::Item& item = e.item;
    if (any_selected && app.selection.contains(item.id)) ++f.selected;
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
      f.sized_done += std::min(e.item.downloaded, *e.item.size);
    }
  }
  f.rows_print = rows.value();
  return f;
}

const ListFacts& current_list_facts(const App& app, ListFacts& scratch) {
  if (app.frame_facts) return *app.frame_facts;
  scratch = list_facts(app);
  return scratch;
}

}  // namespace app
