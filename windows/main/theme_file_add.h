#pragma once
// Adding a theme file the user names: the file is copied into the themes folder on a thread of
// its own (reading, writing and loading it would hold up the window) and, once there, made the
// current theme; a file that can't be a theme is told in a notice. UI thread.
#include <filesystem>

#include "app/actions/action_window.h"

namespace app {
struct App;
}

namespace mainwin {

// Starts the copy; its outcome is taken by follow_theme_file_adds in a later frame.
void add_theme_file(app::App& app, const std::filesystem::path& file, app::ActionWindow& window);
// Each frame: every finished copy chooses its theme, or shows why the file can't be used.
void follow_theme_file_adds(app::App& app, app::ActionWindow& window);

}  // namespace mainwin
