#pragma once
// Downloaded files handed to the desktop: opened with their program, offered to the desktop's
// chooser of programs, shown selected in their folder. The work runs on a thread named "launch"
// (platform/file_opener.h); what could not be done becomes the "Open" notice, taken into the App
// by its logic step. UI thread, but take_open_notices' queue, which the launch threads fill.
#include <filesystem>
#include <string>

#include "app/app.h"

namespace app {

// False when the file is no longer there (the notice says so) or no thread could start; true when
// it was handed on. A failure of the desktop's program comes as a notice later.
bool open_downloaded_file(App& app, const std::filesystem::path& file);
// The desktop's "Open with" chooser; failures are not reported.
void open_with_dialog(const std::filesystem::path& file);
// The file manager shows the file selected; a file that is gone has its folder opened instead,
// and nothing happens when the folder is gone too.
void show_in_file_manager_or_folder(const std::filesystem::path& file);

// Moves the notices the launch threads queued into the App's queue (the newest is shown).
void take_open_notices(App& app);

}  // namespace app
