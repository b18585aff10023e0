#pragma once
// A queue's downloads after the user edited its list in the Scheduler window, without losing the
// downloads the program added to the queue while the window was open. Pure; any thread.

#include <cstdint>
#include <vector>

namespace scheduler {

// `starting`: the queue's ids when the window opened; `current`: its ids now; `edited`: the
// window's list. First every current id that is edited or was not among the starting ids (in the
// current order), then every edited id that was not among the starting ids and is not in yet.
[[nodiscard]] std::vector<std::uint64_t> merge_queue_items(const std::vector<std::uint64_t>& starting,
                                                           const std::vector<std::uint64_t>& current,
                                                           const std::vector<std::uint64_t>& edited);

}  // namespace scheduler
