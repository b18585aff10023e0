/*
 * Decides from a queue and its items' states whether work remains and what to start. Both
 * questions share tries_left, so a failed item with no tries left is neither waited for nor
 * picked. Nothing is stored between calls; the caller supplies fresh states and the time.
 */
#include "store/queue_logic.h"

namespace store {
namespace {

constexpr auto kRetryPause = std::chrono::seconds(30);

// Without a limit a failed item may be retried forever. With a limit of 3, 2 tries leave another
// and 3 do not.
bool tries_left(const Queue& queue, const QueueItemState& state) {
  return !queue.schedule.retries || state.tries < *queue.schedule.retries;
}

}  // namespace

bool is_finished(const Queue& queue, const QueueStates& states) {
  for (const std::uint64_t id : queue.items) {
    const auto found = states.find(id);
    if (found == states.end()) continue;
    const QueueItemState& s = found->second;
    if (s.kind == QueueItemState::Kind::complete) continue;
    if (s.kind == QueueItemState::Kind::failed && !tries_left(queue, s)) continue;
    // A held item also ends up here: it keeps the queue unfinished although pick_next never takes
    // it.
    return false;
  }
  return true;
}

std::vector<std::uint64_t> pick_next(const Queue& queue, const QueueStates& states,
                                     std::chrono::system_clock::time_point now) {
  std::size_t running = 0;
  for (const std::uint64_t id : queue.items) {
    const auto found = states.find(id);
    if (found != states.end() && found->second.kind == QueueItemState::Kind::running) ++running;
  }
  const std::size_t at_once = queue.files_at_once == 0 ? 1 : queue.files_at_once;
  std::vector<std::uint64_t> out;
  if (running >= at_once) return out;
  // The return above keeps this from wrapping below zero: 3 at once with 1 running leaves 2.
  const std::size_t wanted = at_once - running;
  for (const std::uint64_t id : queue.items) {
    if (out.size() == wanted) break;
    const auto found = states.find(id);
    if (found == states.end()) continue;
    const QueueItemState& s = found->second;
    // The age is floored to whole seconds, so 29.9 s counts as 29 and still waits.
    const bool take = s.kind == QueueItemState::Kind::waiting ||
                      (s.kind == QueueItemState::Kind::failed && tries_left(queue, s) &&
                       std::chrono::floor<std::chrono::seconds>(now - s.last_failure) >= kRetryPause);
    if (take) out.push_back(id);
  }
  return out;
}

}  // namespace store
