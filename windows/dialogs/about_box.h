#pragma once
// The about box: the program's icon, name and version, a short description, the links to the
// help pages, the source code, its licenses and the sponsor page, and OK. It grows by the height
// its texts need in the UI language, one frame after it measured them. UI thread, inside the
// asking window's frame.
#include <string>

#include "ui/dialog/dialog_runner.h"

namespace app {
struct App;
}

namespace dialogs {

// "Version 0.5.2 (abc1234)" in the UI language; "unknown" when the build recorded no revision.
[[nodiscard]] std::string about_version_line();

// Draws the box at the pane's corner with the grown height `grown`; true when the window is to
// close (OK, Escape, or Enter without modifiers).
[[nodiscard]] bool about_body(dialog::BodyContext& b, float grown);
// Shows the window ("about"); true in the frame it finished.
[[nodiscard]] bool open_about_window();
// The main window's pass: shown while App::about_window is set, which it clears when done.
void run_about_window(app::App& app);

}  // namespace dialogs
