#pragma once
// The busy mark of the waiting windows (torrent look-ups, tool checks and installs): a circle
// with three quarters of it turning at 5 radians a second, in the table-line and accent colours,
// mirrored in a right-to-left span. It asks for the next frame. UI thread, inside a dialog body.
#include "ui/dialog/dialog_runner.h"

namespace torrentdlg {

// Centred at (x, y), `radius` points, in the body's points.
void busy_indicator(dialog::BodyContext& b, float x, float y, float radius);

}  // namespace torrentdlg
