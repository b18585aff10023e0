#pragma once
// The torrent detail tabs of the progress window: "Files", "Peers", "Trackers", "Pieces" and
// "General" over the piece strip, each a boxed table of the torrent as the session holds it in
// this frame. A ticked or unticked file becomes the window's pending file choice. Positions from
// the origin of `b`. UI thread, inside the window's frame.
#include "app/app.h"
#include "app/slots/window_slots.h"
#include "ui/dialog/dialog_runner.h"

namespace progress {

void torrent_tabs(dialog::BodyContext& b, app::App& app, app::ProgressWindow& w, const app::ListEntry& entry);

}  // namespace progress
