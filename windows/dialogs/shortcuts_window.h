#pragma once
// The keyboard shortcuts window: a read-only table of the main window's keys and pointer moves
// (the keys, what they do) with OK. UI thread, inside the asking window's frame.
#include <array>
#include <string_view>
#include <utility>

#include "ui/dialog/dialog_runner.h"

namespace app {
struct App;
}

namespace dialogs {

// English texts: the keys (translated as key names) and what they do.
extern const std::array<std::pair<std::string_view, std::string_view>, 25> kShortcutRows;

// Draws the table and OK under it; a text longer than its column goes on over more lines, and the
// window grows by them. True when the window is to close (OK, Escape or Enter with any modifiers).
[[nodiscard]] bool shortcuts_body(dialog::BodyContext& b);
// Shows the window ("shortcuts"); true in the frame it finished.
[[nodiscard]] bool open_shortcuts_window();
// The main window's pass: shown while App::shortcuts_window is set, which it clears when done.
void run_shortcuts_window(app::App& app);

}  // namespace dialogs
