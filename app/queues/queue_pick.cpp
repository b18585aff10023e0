#include "app/queues/queue_pick.h"
#include "app/slots/window_slots.h"

#include <unordered_set>

#include "app/jobs/jobs.h"
#include "app/queues/queue_names.h"

namespace app {
namespace {

void put_into(App& app, std::size_t queue, std::span<const std::uint64_t> ids) {
  if (queue >= app.queues.size()) return;
  // Filed for later, they are the queue's to start: the stop of a download that began while its
  // window was open (stopped by Download Later) does not hold it back from the queue's start.
  for (const std::uint64_t id : ids) app.user_stopped.erase(id);
  auto& items = app.queues[queue].items;
  // A batch may bring 100,000 ids at once: each is looked up in a set, not in the queue.
  std::unordered_set<std::uint64_t> there(items.begin(), items.end());
  for (const std::uint64_t id : ids)
    if (there.insert(id).second) items.push_back(id);
  app.dirty = true;
}

}  // namespace

void download_later(App& app, std::span<const std::uint64_t> ids, bool batch) {
  const bool ask = batch ? app.settings.queue_panel_batch : app.settings.queue_panel_later;
  if (!ask || app.slots->queue_pick || app.headless) {
    put_into(app, 0, ids);
    return;
  }
  QueuePick pick{.ids = {ids.begin(), ids.end()}};
  for (const auto& queue : app.queues) pick.names.push_back(shown_queue_name(queue.name));
  app.slots->queue_pick = std::move(pick);
}

void answer_queue_pick(App& app, std::size_t index, bool start_now) {
  if (!app.slots->queue_pick) return;
  const QueuePick pick = std::move(*app.slots->queue_pick);
  app.slots->queue_pick.reset();
  // A queue gone since: they go where no picker would have put them, the first queue.
  if (index >= app.queues.size()) {
    put_into(app, 0, pick.ids);
    return;
  }
  put_into(app, index, pick.ids);
  if (start_now) start_queue(app, index);
}

void cancel_queue_pick(App& app) {
  if (!app.slots->queue_pick) return;
  const QueuePick pick = std::move(*app.slots->queue_pick);
  app.slots->queue_pick.reset();
  put_into(app, 0, pick.ids);
}

}  // namespace app
