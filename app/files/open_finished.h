#pragma once
// Opening a finished download's file with its program, from the windows that offer it. UI thread;
// the program is started on a thread of its own.

#include <filesystem>

#include "app/app.h"

namespace app {

// True when the file was handed to the desktop's handler; a file that is gone queues the notice
// that it is no longer where it was saved and gives false.
bool open_finished_file(App& app, const std::filesystem::path& file);

}  // namespace app
