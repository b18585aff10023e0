#pragma once
// The "Download later" picker ("queue-pick"): the queue the downloads go into and "Start the queue
// now". Shows `App::queue_pick`; OK puts them into the queue, Cancel, Escape and the window's close
// drop the picker. UI thread, inside a frame of the main window.
#include "app/app.h"

namespace dialogs {

void run_queue_pick_window(app::App& app);

}  // namespace dialogs
