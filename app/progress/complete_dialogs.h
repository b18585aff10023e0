#pragma once
// The "Download complete" windows waiting to be shown (`App::complete_dialogs`): one a download,
// shown one at a time in the order the downloads finished (windows/dialogs/complete_window). UI
// thread.
#include "app/app.h"

namespace app {

// How a "Download complete" window comes: by itself as a download ends (it leaves the keyboard
// where it is), or because the user asked to see a download that is already whole (it takes the
// keyboard, as any window the user opens does).
enum class CompleteOpening { by_itself, asked };

// Adds the window of the finished download `entry`, unless one of it is open or waiting.
void open_complete_dialog(App& app, const ListEntry& entry, CompleteOpening opening = CompleteOpening::by_itself);

}  // namespace app
