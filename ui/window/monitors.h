#pragma once
// Asking the display where its monitors are, before any window exists. UI thread.
#include "ui/window/window_options.h"

namespace window {

// Whether the point (desktop pixels) lies on one of the monitors; false when the display can't
// be reached.
[[nodiscard]] bool point_on_monitor(Point p);

}  // namespace window
