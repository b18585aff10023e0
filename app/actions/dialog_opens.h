#pragma once
// The commands that open a window of their own: Find, Find next and the Speed Limiter settings.
// UI thread.

#include "app/actions/action_window.h"
#include "app/app.h"

namespace app {

// Find: the open find window comes forward; otherwise it opens with the last search (or a fresh
// one when none was made yet).
void open_find_window(App& app, ActionWindow& window);

// Find next: the last search again, without a window; with none yet the find window opens.
void find_next(App& app, ActionWindow& window);

// The find window's Find: the search runs and becomes the last search; the window's query is dropped.
void find_from_window(App& app, const find::FindRequest& query);

// The Speed Limiter settings window, with a working copy of the settings (none while it is open).
void open_speed_settings(App& app, ActionWindow& window);

}  // namespace app
