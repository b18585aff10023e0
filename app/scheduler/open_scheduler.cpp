/*
 * Puts the scheduler's state in its window slot, built from the app and today's local date, or
 * raises the window if the slot is filled; the other two openers go through this first, then
 * adjust that state.
 */
#include "app/scheduler/open_scheduler.h"
#include "app/slots/window_slots.h"

#include <algorithm>
#include <ctime>

#include "app/scheduler/scheduler_state.h"

namespace app {

store::Day local_today(const App& app) {
  const std::time_t t = std::chrono::system_clock::to_time_t(app.clocks.wall());
  std::tm tm{};
  ::localtime_r(&t, &tm);
  // `tm` counts years from 1900 and months from 0: 126 and 0 become January 2026.
  return store::Day{.year = tm.tm_year + 1900,
                    .month = static_cast<std::uint32_t>(tm.tm_mon + 1),
                    .day = static_cast<std::uint32_t>(tm.tm_mday)};
}

void open_scheduler(App& app, ActionWindow& window) {
  // State already open is kept, not rebuilt.
  if (app.slots->scheduler) {
    window.raise_window("scheduler");
    return;
  }
  app.slots->scheduler = std::make_shared<SchedulerState>(open_state(app, local_today(app)));
}

void open_scheduler_new_queue(App& app, ActionWindow& window, std::vector<std::uint64_t> joining) {
  open_scheduler(app, window);
  // A new queue takes no finished download, as adding to a queue that is not a synchronization
  // queue does.
  std::erase_if(joining, [&](std::uint64_t id) {
    // Ids no longer in the list are dropped too.
    const ListEntry* entry = find_entry(app, id);
    return entry == nullptr || entry->item.status == store::DownloadStatus::complete;
  });
  open_name_prompt(*app.slots->scheduler, std::move(joining));
}

void open_scheduler_on_queue(App& app, ActionWindow& window, std::size_t queue_index, std::size_t tab) {
  open_scheduler(app, window);
  SchedulerState& s = *app.slots->scheduler;
  // With no queues, `size() - 1` below would wrap around.
  if (s.queues.empty()) return;
  // An index past the end picks the last queue: 7 among 3 gives row 2.
  s.selected_row = std::min(queue_index, s.queues.size() - 1);
  s.file_selection.reset();
  s.tab = tab;
}

}  // namespace app
