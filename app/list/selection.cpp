#include "app/list/selection.h"

#include <algorithm>

namespace app {

bool Selection::insert(std::uint64_t id) {
  if (!members_.insert(id).second) return false;
  order_.push_back(id);
  return true;
}

std::size_t Selection::erase(std::uint64_t id) {
  if (members_.erase(id) == 0) return 0;
  order_.erase(std::ranges::find(order_, id));
  return 1;
}

void Selection::clear() {
  order_.clear();
  members_.clear();
}

}  // namespace app
