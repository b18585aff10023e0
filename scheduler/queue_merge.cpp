/*
 * Merges in two passes using set lookups, with one set of emitted ids shared by both passes to
 * keep duplicates out.
 */
#include "scheduler/queue_merge.h"

#include <algorithm>
#include <unordered_set>

namespace scheduler {

std::vector<std::uint64_t> merge_queue_items(const std::vector<std::uint64_t>& starting,
                                             const std::vector<std::uint64_t>& current,
                                             const std::vector<std::uint64_t>& edited) {
  const std::unordered_set<std::uint64_t> start(starting.begin(), starting.end());
  const std::unordered_set<std::uint64_t> kept(edited.begin(), edited.end());
  std::vector<std::uint64_t> out;
  std::unordered_set<std::uint64_t> in;
  // With starting 1 2 3, current 1 2 3 9 and edited 3 1 7, this pass gives 1 3 9, as 2 was removed
  // in the window and 9 arrived meanwhile; the next pass appends 7.
  for (std::uint64_t id : current) {
    if ((kept.contains(id) || !start.contains(id)) && in.insert(id).second) out.push_back(id);
  }
  for (std::uint64_t id : edited) {
    if (!start.contains(id) && in.insert(id).second) out.push_back(id);
  }
  return out;
}

}  // namespace scheduler
