#pragma once
// The two questions the scheduler asks a queue: has it finished, and which items start now.

#include <chrono>
#include <cstdint>
#include <map>
#include <vector>

#include "store/list_records.h"

namespace store {

// What the scheduler knows of one item of a queue (made by the list).
struct QueueItemState {
  enum class Kind : std::uint8_t { waiting, held, running, complete, failed };
  Kind kind = Kind::waiting;
  std::uint32_t tries = 0;  // failed only
  std::chrono::system_clock::time_point last_failure{};  // failed only
};
using QueueStates = std::map<std::uint64_t, QueueItemState>;

// True when every item is without a state, complete, or failed with its tries at the schedule's
// retry limit. An empty queue is finished.
[[nodiscard]] bool is_finished(const Queue& queue, const QueueStates& states);
// The ids to start now, in queue order: up to `files_at_once` (0 counts as 1) minus the running
// ones; waiting items, and failed ones below the retry limit whose last failure is at least 30 s
// back.
[[nodiscard]] std::vector<std::uint64_t> pick_next(const Queue& queue, const QueueStates& states,
                                                   std::chrono::system_clock::time_point now);

}  // namespace store
