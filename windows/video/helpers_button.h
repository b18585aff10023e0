#pragma once
// The "Helpers..." button at the left of the button row of the video and gallery windows, and the
// Helpers window it opens, run by the window that owns it. UI thread.

#include <optional>

#include "app/helpers/helpers_panel.h"
#include "ui/dialog/dialog_runner.h"

namespace videodlg {

// The button at (11, top), as wide as its caption needs within 90 and the larger of 90 and
// `next_left` - 19, so that it ends at least 8 points before the button at `next_left`; activated,
// it opens the Helpers window unless that is open already.
void helpers_button(dialog::BodyContext& b, float top, float next_left, std::optional<app::HelpersWindow>& panel);

// One frame of the Helpers window while `panel` holds it; true in the frame it closed (`panel`
// is then empty), when the owner reads again which helpers are there.
[[nodiscard]] bool run_helpers_panel(std::optional<app::HelpersWindow>& panel);

}  // namespace videodlg
