#pragma once
// The list saved before the program restarts itself on another renderer (a first frame that
// never came, a device lost twice): the restart replaces the process, so whatever reached the App
// since its last save would be lost.
#include <chrono>

namespace app {
struct App;
}

namespace mainwin {

// The App the main window runs, while it runs (nullptr: none). UI thread.
void set_running_app(const app::App* app);

// Writes the running App's list, if there is one; gives up at `deadline`. The restart calls it
// from a thread of its own while the window thread is stuck in the renderer or waits for it.
void save_before_restart(std::chrono::steady_clock::time_point deadline);

}  // namespace mainwin
