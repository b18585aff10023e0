#pragma once
// The "Download video from a page" window ("video-page", 500 x 391 points): the page address and
// Look up, what the look-up found (one video's formats, or a playlist's entries with their check
// marks, listed while the user watches), Save to, the file name or the playlist's quality, the
// subtitles, Download Now, Later and Cancel. UI thread, inside the main window's frame (the runner)
// and the dialog window's own (the body).

#include <cstdint>

#include "app/video/video_dialog.h"
#include "ui/dialog/dialog_runner.h"

namespace app {
struct App;
}

namespace videodlg {

inline constexpr float kVideoWidth = 500, kVideoHeight = 391;

enum class VideoPageVerdict : std::uint8_t { keep_open = 0, download = 1, close = 2 };

// Draws the window's contents for one frame and carries out what was done in them.
[[nodiscard]] VideoPageVerdict video_page_body(dialog::BodyContext& b, VideoDialog& dialog);

// The main window's pass: while the App's video slot is filled, the window; Cancel or a close
// empties the slot, a download adds the video or the ticked entries and empties it.
void run_video_page_window(app::App& app);

}  // namespace videodlg
