#pragma once
// Showing a downloaded file in its folder. UI thread; the work runs on a thread of its own.
#include <filesystem>

namespace app {

// The file manager shows the file selected; where the file is gone or no file manager answers on
// the session bus, the file's folder is opened with the system (xdg-open) instead. Returns at once.
void show_in_folder(std::filesystem::path file);

}  // namespace app
