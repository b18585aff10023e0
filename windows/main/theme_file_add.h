#pragma once
// Adding a theme file the user names: the file is copied into the themes folder and made the
// current theme; a file that can't be a theme is told in a notice. UI thread, inside the main
// window's frame (the copy blocks while it reads, writes and loads).
#include <filesystem>

#include "app/actions/action_window.h"

namespace app {
struct App;
}

namespace mainwin {

void add_theme_file(app::App& app, const std::filesystem::path& file, app::ActionWindow& window);

}  // namespace mainwin
