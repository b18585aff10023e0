#pragma once
// The find window ("find", "Find file"): the text to find, where to look (file name, description,
// addresses), match case and whole string. Edits `App::find_window`; Find runs the search (it
// becomes the last search, for Find next), Cancel, Escape and the window's close drop the query.
// UI thread, inside a frame of the main window.
#include "app/app.h"

namespace dialogs {

// Find is enabled when the text holds more than white space and a place to look is ticked. Pure.
[[nodiscard]] bool find_enabled(const find::FindRequest& query);

// The Find button's left edge and width in points for its caption's width: centred with Cancel,
// 73..179 wide, kept left of Cancel and right of the margin. Pure.
[[nodiscard]] std::pair<float, float> find_button_place(float caption_width);

void run_find_window(app::App& app);

}  // namespace dialogs
