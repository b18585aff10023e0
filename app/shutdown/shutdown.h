#pragma once
// Stopping the App: its workers first (also on Exit, so the window can go at once), then, when
// the record is dropped, the last hand-offs, the saver and a synchronous save.

#include "app/app.h"

namespace app {

// Stops every running job and gives the stopped downloads up to 300 ms to write their state
// files; the downloads whose stop has ended by then are kept as stopped. Runs once per App.
void shutdown_workers(App& app);

}  // namespace app
