#pragma once
// The "Download complete" windows waiting to be shown (`App::complete_dialogs`): one a download,
// shown one at a time in the order the downloads finished (windows/dialogs/complete_window). UI
// thread.
#include "app/app.h"

namespace app {

// Adds the window of the finished download `entry`, unless one of it is open or waiting.
void open_complete_dialog(App& app, const ListEntry& entry);

}  // namespace app
