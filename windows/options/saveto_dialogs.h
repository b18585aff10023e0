#pragma once
// The Save to page's two dialogs over the Options window: the category editor on the window's
// own slot, whose OK changes the working copy (and, until the window closes, the process-wide
// category lists), and the question before the built-in categories are brought back. UI thread,
// after the Options window's frame.
#include "app/app.h"

namespace options {

void run_category_dialogs(app::App& app, app::OptionsForm& form);

}  // namespace options
