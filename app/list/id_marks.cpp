/*
 * Turns a list of ids into either a bit per id over their span or a sorted list, dropping repeats
 * in both cases.
 */
#include "app/list/id_marks.h"

#include <algorithm>

namespace app {

IdMarks::IdMarks(std::vector<std::uint64_t> ids) : ids_(std::move(ids)) {
  if (ids_.empty()) return;
  const auto [low, high] = std::ranges::minmax(ids_);
  low_ = low;
  // Dense while the bits take no more room than the ids themselves.
  if ((high - low) / 64 < ids_.size()) {
    dense_ = true;
    bits_.assign(high - low + 1, false);
    std::size_t kept = 0;
    for (const std::uint64_t id : ids_) {
      if (bits_[id - low]) continue;
      bits_[id - low] = true;
      // Ids 5, 7, 5 keep 5 and 7; writing never passes the reading position, so unread ids
      // survive.
      ids_[kept++] = id;
    }
    ids_.resize(kept);
  } else {
    std::ranges::sort(ids_);
    const auto [first, last] = std::ranges::unique(ids_);
    ids_.erase(first, last);
  }
  count_ = ids_.size();
}

bool IdMarks::binary_contains(std::uint64_t id) const { return std::ranges::binary_search(ids_, id); }

}  // namespace app
