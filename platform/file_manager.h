#pragma once
// Showing a file selected in the desktop's file manager (org.freedesktop.FileManager1 ShowItems
// on the session bus).
#include <filesystem>

namespace platform {

// Asks the file manager to show the file selected in its folder; false when no file manager
// answers on the session bus (none runs, or it failed). Blocks for at most a few seconds: call it
// off the UI thread.
bool show_in_file_manager(const std::filesystem::path& file);

}  // namespace platform
