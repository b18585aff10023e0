#pragma once
// The download the file-information window starts while it is still open (the setting
// start_immediately): started once the probe has answered and the target folder exists, stopped
// and removed when the address or the debrid switch changes or the window is cancelled, moved to
// the new target when the user changed it (its partial files deleted, started again for Start).
// UI thread.

#include <chrono>

#include "app/adding/file_info_form.h"
#include "app/app.h"
#include "app/slots/window_slots.h"

namespace app {

// How long Save As must rest after a key before the early start takes it.
inline constexpr std::chrono::milliseconds kTypingPause{1000};

// Starts the window's download early when everything for it is known: the probe answered, Save
// As has rested for kTypingPause since it was last typed in and names a file (not a folder, not
// a text ending in a separator) in an existing folder.
void start_early(App& app, FileInfoWindow& window);
// The started download no longer fits the window's address or debrid switch: it goes.
void drop_outdated_start(App& app, FileInfoWindow& window);
// The window's end for a download it started: none (Cancel) removes it with its files; Start or
// Later keep it with the window's category, description and target.
void finish_started(App& app, FileInfoWindow& window, std::optional<FileInfoChoice> accepted);
// At the program's end while the window is still open: the download it started is kept in the
// list with the window's category and description, and waits in the first queue unless it
// finished, as the window's request would without an early start.
void keep_early_start(App& app, FileInfoWindow& window);
// Moves or removes the early-started downloads whose job has stopped.
void run_retargets(App& app);
// The part and state files of an early start that a kill cut short (the window never kept or
// dropped its download, so no list row names them) are removed, at the program's start. The
// early start's target is noted beside the list while it runs.
void clear_left_early_start(const App& app);

}  // namespace app
