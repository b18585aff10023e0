#pragma once
// The Options window ("options", "Zaro Download Configuration"): the two rows of page tabs over the
// page frame, the page of the chosen tab (option_pages.h), OK and Help. Edits `App::options_window`;
// OK, Enter and Ctrl+Tab work as in any property sheet; OK merges the changed keys into the App's
// settings and saves them, Escape and the window's close drop the copy. UI thread, inside a frame
// of the main window.
#include "app/app.h"

namespace options {

void run_options_window(app::App& app);

}  // namespace options
