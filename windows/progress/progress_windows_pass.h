#pragma once
// The main window's step for the progress windows: every open window of the App is shown for
// this frame, and the commands that close one are carried out after all were shown. The
// launcher entry's progress follows the running downloads. UI thread, inside the main window's
// frame.

namespace app {
struct App;
}

namespace progress {

void run_progress_windows(app::App& app);

}  // namespace progress
