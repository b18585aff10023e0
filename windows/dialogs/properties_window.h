#pragma once
// The File Properties window of a download ("properties-" and its id, one for each entry of
// `App::properties_windows`): its name, type, status, size, where it came from and its folder with
// Move (a folder picker; the file moves on OK), the address (edited while the download is neither
// complete nor running), description, referring page and sign-in, "Through {service}" for a host a
// debrid account takes, the last try and its result, Open, "Files..." for a torrent (its files
// window) and OK. OK checks an edited address and hands the result to the download; Escape and the
// window's close drop the window. UI thread, inside a frame of the main window.
#include <string>

#include "app/app.h"

namespace dialogs {

// The desktop's type name ("PDF document" for "report.pdf"); without one, "ZZZ File" for "a.zzz"
// and "File" for a name without an extension.
[[nodiscard]] std::string file_type_text(std::string_view file_name);

void run_properties_windows(app::App& app);

}  // namespace dialogs
