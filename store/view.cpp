/*
 * Decides whether an item belongs to a view, and whether a remembered view can still be used. Both
 * switch on the view's kind, since category and queue position matter only for some kinds.
 */
#include "store/view.h"

#include <algorithm>

#include "store/category_model.h"

namespace store {

bool view_selects(const settings::View& view, const Item& item, const std::vector<Queue>& queues) {
  using Kind = settings::View::Kind;
  const bool complete = item.status == DownloadStatus::complete;
  // No category means no restriction for the finished and unfinished views.
  const bool category_matches = !view.category || *view.category == item.category;
  switch (view.kind) {
    case Kind::all: return true;
    // Here a missing category selects nothing.
    case Kind::cat: return view.category && *view.category == item.category;
    case Kind::unfinished: return !complete && category_matches;
    case Kind::finished: return complete && category_matches;
    case Kind::queue: {
      // The queue is a position in the list, not an id: with two queues, position 2 selects
      // nothing.
      if (view.queue >= queues.size()) return false;
      const auto& ids = queues[view.queue].items;
      return std::find(ids.begin(), ids.end(), item.id) != ids.end();
    }
  }
  return false;
}

settings::View restored_view(const std::optional<settings::View>& stored, std::size_t queue_count) {
  using Kind = settings::View::Kind;
  const settings::View all{};
  if (!stored) return all;
  const auto category_exists = [](const settings::Category& c) {
    if (const auto* custom = std::get_if<settings::CustomCategoryId>(&c)) {
      return model::custom_category(custom->id).has_value();
    }
    // The general category counts as existing without asking `is_deleted`, so a view of it is
    // kept.
    return c == settings::Category{settings::BuiltinCategory::general} || !model::is_deleted(c);
  };
  switch (stored->kind) {
    case Kind::all: return *stored;
    case Kind::cat:
      return stored->category && category_exists(*stored->category) ? *stored : all;
    case Kind::unfinished:
    case Kind::finished:
      return !stored->category || category_exists(*stored->category) ? *stored : all;
    case Kind::queue: return stored->queue < queue_count ? *stored : all;
  }
  return all;
}

}  // namespace store
