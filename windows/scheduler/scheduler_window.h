#pragma once
// The Scheduler window ("scheduler"): the queues and the "Download limits" row on the left, the
// chosen queue's Schedule and Files tabs or the limits page on the right, and the buttons that make,
// delete, start, stop and apply. It edits `App::scheduler`'s copies; Apply, Start now and closing
// hand the changes to the App. UI thread, inside a frame of the main window.
#include "app/app.h"

namespace scheduler {

void run_scheduler_window(app::App& app);

}  // namespace scheduler
