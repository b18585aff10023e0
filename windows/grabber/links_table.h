#pragma once
// The link grabber's list: a row per package (expander, check box, folder picture, name and a
// summary of its files) and under an expanded package a row per link (check box, the picture of
// its file type, name, size and check status). Clicks, Space, Left and Right and the driver's
// requests change the grabber's state; the selected row's package becomes the selected package.
// UI thread, inside the grabber window's frame.
#include <string>

#include "feeds/grabber/grabber_state.h"
#include "ui/dialog/dialog_runner.h"

namespace grabber {

// "3 files" or "3 files, 1,234,567 bytes": the package's visible links counted, with the sum of
// their sizes when every one of them has one.
[[nodiscard]] std::string package_summary(const GrabberState& state, std::size_t package);
// The status text of a link ("Online", "Offline (404)" ...), empty when not checked.
[[nodiscard]] std::string status_text(const LinkStatus& status);

// The list in the rectangle (points from the body's origin).
void links_table(dialog::BodyContext& b, GrabberState& state, float left, float top, float right, float bottom);

}  // namespace grabber
