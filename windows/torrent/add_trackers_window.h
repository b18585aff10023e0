#pragma once
// The add-trackers window ("add-trackers") of a torrent download: the addresses typed one a line,
// checked on OK (the message of a bad line shown, the window kept), Cancel and Escape dropping
// them. UI thread, inside a frame.
#include <optional>

#include "app/app.h"
#include "app/slots/window_slots.h"
#include "ui/dialog/dialog_runner.h"

namespace torrentdlg {

// One frame of the body: none while open, true for OK, false for Cancel or Escape.
[[nodiscard]] std::optional<bool> add_trackers_body(dialog::BodyContext& b, app::AddTrackersWindow& window);

// The dialog pass's step on App::add_trackers.
void run_add_trackers_window(app::App& app);

}  // namespace torrentdlg
