#pragma once
// The "Download complete" window of a finished download ("complete-" and its id): the size
// downloaded, the address, where the file was saved, Open, Open with..., Open folder and Close,
// the area the file is dragged out from, and "Don't show this dialog again", which turns the
// show_complete setting off when the window closes. Shows the entries of `App::complete_dialogs`
// one at a time, in the order the downloads finished: the next opens when the shown one closes.
// UI thread, inside a frame of the main window.
#include <filesystem>
#include <string>

#include "app/app.h"

namespace dialogs {

// The path as the window shows it: "~/" and the rest when it lies inside the home folder, else
// whole. Pure.
[[nodiscard]] std::string display_path(const std::filesystem::path& path, const std::filesystem::path& home);

void run_complete_windows(app::App& app);

}  // namespace dialogs
