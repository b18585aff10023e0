#pragma once
// The Speed Limiter settings window ("speed-settings"): the limit the limiter gives each download,
// whether the limiter is on at start, and a limit for all downloads together, optionally only while
// the user is at the computer. Edits `App::speed_settings`; OK stores it and hands the running
// downloads their limit, Cancel, Escape and the window's close drop it. UI thread, inside a frame
// of the main window.
#include "app/app.h"

namespace dialogs {

void run_speed_settings_window(app::App& app);

}  // namespace dialogs
