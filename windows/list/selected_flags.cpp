/*
 * Looks each id up in the selection; flags keep the ids' order and duplicates.
 */
#include "windows/list/selected_flags.h"

namespace chrome {

std::vector<bool> selected_flags(std::span<const std::uint64_t> ids, const app::Selection& selection) {
  std::vector<bool> flags;
  // Keeps the loop from reallocating.
  flags.reserve(ids.size());
  for (const std::uint64_t id : ids) flags.push_back(selection.contains(id));
  return flags;
}

}  // namespace chrome
