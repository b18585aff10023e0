#pragma once
// The browser-extension set-up window ("extension", "Add Zaro Download to your browser", 520
// points wide, 34 a browser row more than 204 high): what the extension brings, a row per
// installed browser with the button that leads to its extension and the mark of a connected one,
// the registration's state with "Set it up", "Don't ask again" and Close. UI thread, inside the
// main window's frame (the pass) and the dialog's own (the body).

#include <cstdint>

#include "app/extension/extension_setup.h"
#include "ui/dialog/dialog_runner.h"

namespace app {
struct App;
}

namespace extensionwin {

inline constexpr float kSetupWidth = 520;

enum class SetupOutcome : std::uint8_t { open, closed, never_ask };

// The window's height for its rows and the headline box's extra height.
[[nodiscard]] float setup_height(std::size_t rows, float headline_extra);

// Draws the body for one frame.
[[nodiscard]] SetupOutcome setup_body(dialog::BodyContext& b, extension::ExtensionSetup& setup, float height);

// The main window's pass: the window offered once per run, shown while App::extension_setup is
// set; "Don't ask again" stores its setting.
void run_extension_window(app::App& app);

}  // namespace extensionwin
