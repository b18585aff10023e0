#pragma once
// The commands that open the Scheduler window: Scheduler (raised when open), NewQueue (with the
// name prompt filled in; `joining` become the new queue's downloads), EditQueue and ScheduleQueue (on a queue's files or schedule). UI thread.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/actions/action_window.h"
#include "app/app.h"

namespace app {

void open_scheduler(App& app, ActionWindow& window);
void open_scheduler_new_queue(App& app, ActionWindow& window, std::vector<std::uint64_t> joining = {});
// tab 0 the queue's schedule, 1 its files.
void open_scheduler_on_queue(App& app, ActionWindow& window, std::size_t queue_index, std::size_t tab);

// Today's local date on the App's wall clock.
[[nodiscard]] store::Day local_today(const App& app);

}  // namespace app
