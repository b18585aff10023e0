#pragma once
// The Scheduler window's views of the queue list: each queue's stored and shown name, and the ids of
// each queue's downloads by name. Pure; UI thread.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/list_records.h"

namespace scheduler {

// (stored name, translated name) per queue, in list order.
[[nodiscard]] std::vector<std::pair<std::string, std::string>> queue_name_pairs(
    const std::vector<store::Queue>& queues, const std::function<std::string(std::string_view)>& translate);
// Name to the ids of its downloads; a later queue of the same name replaces an earlier one.
[[nodiscard]] std::map<std::string, std::vector<std::uint64_t>> name_ids_map(const std::vector<store::Queue>& queues);

}  // namespace scheduler
