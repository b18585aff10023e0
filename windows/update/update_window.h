#pragma once
// The check-for-updates window ("updates", "Check for updates", 440 x 96 points, 250 while a
// release is shown, taller by the lines of a long error or message): the check's progress or answer, a newer release's version, date and notes,
// its download with a progress line, the install's message, and "Check for updates at every
// start". UI thread, inside the main window's frame (the pass) and the dialog's own (the body).

#include <string>

#include "ui/dialog/dialog_runner.h"
#include "windows/update/update_buttons.h"

namespace app {
struct App;
}

namespace updatedlg {

inline constexpr float kWindowWidth = 440, kCheckingHeight = 96, kReleaseHeight = 250;

// The line under the release's: the program's version, and where a packaged copy's updates come from.
[[nodiscard]] std::string have_line(bool package_managed);

// The buttons' captions (English) for what the window shows; the first is the default.
struct Captions {
  std::optional<std::string> first{};
  std::string last{};
  bool first_enabled = true;
  bool last_enabled = true;
};
[[nodiscard]] Captions captions_of(const app::App& app);

// Draws the body for one frame; true when the window is to close. Retry, Update now and Cancel are
// carried out here. The lines of a failed check's error or of a message above the buttons make the
// window taller (kept as its grown height for the pass, which asks for it in its next frame).
[[nodiscard]] bool update_body(dialog::BodyContext& b, app::App& app);

// The main window's pass: the check's answer and the download's outcome taken, the window shown
// while App::updates.dialog is set; an updated program to start is started and the App asked to
// exit.
void run_update_window(app::App& app);

}  // namespace updatedlg
