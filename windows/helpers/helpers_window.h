#pragma once
// The Helpers window ("video-helpers"): one row per helper program (yt-dlp, ffmpeg, gallery-dl)
// saying which copy runs, "Use another program..." that checks and registers a program file the
// user picks (on a thread of its own), and "Use Zaro's own copy" that goes back to the own copy;
// the last check's message under the rows; Close, Enter and Escape close it. UI thread.

namespace app {
struct HelpersWindow;
}

namespace helpers {

// Every frame while its opener keeps the state; true when the window is to close.
[[nodiscard]] bool show_helpers_window(app::HelpersWindow& state);

}  // namespace helpers
