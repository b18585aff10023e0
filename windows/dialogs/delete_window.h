#pragma once
// The question before downloads leave the list ("confirm-delete", "Confirm deletion of
// downloads"): what goes (one download by name, an unfinished one, or a count), whether its files
// go too, and "Don't show this dialog again". Shows `App::delete_confirm`; Yes removes, No and the
// window's close only drop the question. UI thread, inside a frame of the main window.
#include <cstdint>
#include <string>

#include "app/app.h"

namespace dialogs {

// The question for n downloads, the first named `name` (translated, the name isolated).
[[nodiscard]] std::string delete_question(std::size_t n, std::string_view name, bool single_unfinished);

void run_delete_window(app::App& app);

}  // namespace dialogs
