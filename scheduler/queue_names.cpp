/*
 * Builds two views of the queue list by copying, so the results stay valid when the queues change
 * later.
 */
#include "scheduler/queue_names.h"

namespace scheduler {

std::vector<std::pair<std::string, std::string>> queue_name_pairs(
    const std::vector<store::Queue>& queues, const std::function<std::string(std::string_view)>& translate) {
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const store::Queue& queue : queues) pairs.emplace_back(queue.name, translate(queue.name));
  return pairs;
}

std::map<std::string, std::vector<std::uint64_t>> name_ids_map(const std::vector<store::Queue>& queues) {
  std::map<std::string, std::vector<std::uint64_t>> map;
  // The map sorts by name, so the list order of the queues is lost here, unlike in
  // queue_name_pairs.
  for (const store::Queue& queue : queues) map[queue.name] = queue.items;
  return map;
}

}  // namespace scheduler
