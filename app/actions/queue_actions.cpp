/*
 * Changes which queues hold a download by editing the id lists in app.queues; the downloads
 * themselves aren't touched. Both editing functions set app.dirty, while ask_delete_queue only
 * leaves a question in the confirm slot.
 */
#include "app/actions/queue_actions.h"
#include "app/slots/window_slots.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "texts/ui_language.h"
#include "i18n/placeholders.h"

namespace app {

void add_to_queue(App& app, std::span<const std::uint64_t> ids, std::uint64_t position) {
  if (position >= app.queues.size()) return;
  // The ids that move, in order; each queue is then gone over once, whatever their number.
  std::vector<std::uint64_t> moving;
  // The set gives quick lookup and drops duplicates, the vector keeps the order: ids 7, 5, 7 move
  // as 7, 5.
  std::unordered_set<std::uint64_t> moving_set;
  for (const std::uint64_t id : ids) {
    const ListEntry* entry = find_entry(app, id);
    if (entry == nullptr) continue;
    // Skipped before the erasing below, so a finished download also keeps its place in its present
    // queues.
    if (entry->item.status == store::DownloadStatus::complete && !app.queues[position].sync) continue;
    if (moving_set.insert(id).second) moving.push_back(id);
  }
  for (std::size_t q = 0; q < app.queues.size(); ++q) {
    if (q != position) std::erase_if(app.queues[q].items, [&](std::uint64_t id) { return moving_set.contains(id); });
  }
  std::vector<std::uint64_t>& joined = app.queues[position].items;
  // An id already in the queue keeps its place: adding 5 and 7 to a queue of 5, 9 gives 5, 9, 7.
  const std::unordered_set<std::uint64_t> held(joined.begin(), joined.end());
  for (const std::uint64_t id : moving)
    if (!held.contains(id)) joined.push_back(id);
  app.dirty = true;
}

void remove_from_queues(App& app, std::span<const std::uint64_t> ids) {
  const std::unordered_set<std::uint64_t> leaving(ids.begin(), ids.end());
  for (store::Queue& queue : app.queues) {
    std::erase_if(queue.items, [&](std::uint64_t id) { return leaving.contains(id); });
  }
  app.dirty = true;
}

void ask_delete_queue(App& app, std::uint64_t position) {
  // Positions 0 and 1 are refused, as is one past the end: with three queues only 2 gets the
  // question.
  if (position < 2 || position >= app.queues.size()) return;
  app.slots->confirm = ConfirmRequest{
      .title = "Delete queue",
      .message = intl::fill_placeholders(i18n::tr("Delete the queue \"{queue}\"? Its downloads stay in the list."),
                                         {{"queue", app.queues[position].name}}),
      .step = ConfirmRequest::Step::delete_queue,
      .target = position,
  };
}

}  // namespace app
