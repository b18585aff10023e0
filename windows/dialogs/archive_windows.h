#pragma once
// The extraction's two windows: the password prompt of an archive that needs one
// ("archive-password", "Archive password": the name, the masked box, Extract and Cancel), whose
// answer goes to the extraction queue (a password runs the archive again with it, Cancel, Escape
// and the window's close give it up), and the note that an archive needs 7-Zip ("needs-7zip").
// UI thread, inside a frame of the main window.
#include <filesystem>
#include <string>

#include "app/app.h"

namespace dialogs {

// The archive's name as the prompt shows it: the path's last part, empty for none. Pure.
[[nodiscard]] std::string archive_name(const std::filesystem::path& archive);

void run_archive_password_window(app::App& app);
void run_needs_7zip_window(app::App& app);

}  // namespace dialogs
