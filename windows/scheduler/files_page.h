#pragma once
// The Scheduler window's "Files in the queue" tab: how many of the queue's downloads run at once,
// and the queue's downloads in order with their size, status and time left, moved up, down or
// taken out of the queue copy. UI thread, inside the dialog.
#include <cstddef>

#include "app/app.h"
#include "app/scheduler/scheduler_state.h"
#include "ui/dialog/dialog_runner.h"

namespace scheduler {

void files_page(dialog::BodyContext& b, app::SchedulerState& state, const app::App& app, std::size_t& first_visible);

}  // namespace scheduler
