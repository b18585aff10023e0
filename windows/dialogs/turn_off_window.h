#pragma once
// The countdown before a finished queue's power action ("turn-off"): "The download queue is done."
// and what happens in how many seconds, with "Turn off now" and "Cancel" (the default button). The
// window is redrawn every 250 ms so that the number counts down without input; when it reaches
// zero, or on "Turn off now", the action is carried out through logind; Cancel, Escape, Enter and
// the window's close drop it. Shows `App::power_deadline`. UI thread, inside a frame of the main
// window.
#include "app/app.h"

namespace dialogs {

void run_turn_off_window(app::App& app);

}  // namespace dialogs
