#pragma once
// The language chooser window ("language"): a search box over a list of the offered languages,
// each in its own script with its English name and its flag, and OK and Cancel. Shows
// `App::language_window` (made when `App::language_chooser` asks for it); OK applies the chosen
// language through the App. UI thread, inside a frame of the main window.
#include <optional>
#include <string>

#include "app/language/language_window.h"
#include "ui/dialog/dialog_runner.h"

namespace app {
struct App;
}

namespace langpick {

// What one frame of the window ended in: OK with the selected row (none: the system's
// language), Cancel, or nothing while it stays open.
struct WindowResult {
  bool ok = false;
  std::optional<std::string> selected;
};

// Draws and handles the content for one frame.
[[nodiscard]] std::optional<WindowResult> language_window_body(dialog::BodyContext& b, app::LanguageWindow& state);

// The main window's pass: opens the chooser's state when the App asks for it, shows the window
// while it is open and hands its ending to the App.
void run_language_window(app::App& app);

}  // namespace langpick
