#pragma once
// The offer to fetch the video helpers ("Get ready for video downloads"): the banner, three cards
// that explain yt-dlp and ffmpeg, and on request the downloads with a progress bar and a status
// line, then the outcome with Try again after a failure. The downloads go on when the window is
// closed. UI thread, inside the main window's dialog pass.

namespace app {
struct App;
}

namespace helpers {

// Opens the offer once per installation when a helper is missing, and shows it while it is open.
void run_helpers_offer(app::App& app);

}  // namespace helpers
