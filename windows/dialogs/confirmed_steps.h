#pragma once
// What Yes to a confirmation does: the step the question was asked for. UI thread.
#include "app/app.h"
#include "app/slots/window_slots.h"

namespace dialogs {

// Redownload: a download that is still not running loses its state and part files (a failure is
// ignored), its count and error, logs "Downloading again from the start" and starts again.
// Delete queue: the queue (not one of the two default queues) is stopped when running and removed;
// a view that showed it shows all downloads, a view of a later queue follows its move.
// Restore categories: the five editable built-in categories as shipped.
void carry_out(app::App& app, const app::ConfirmRequest& request);

}  // namespace dialogs
