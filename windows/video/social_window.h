#pragma once
// The social media downloader window ("social-media"): the four site cards with the link's site
// outlined, the link with Paste and Analyze (also on Enter, a paste, or a link found on the
// clipboard at the opening), the status and message lines, the preview box and the video's
// details, its first nine quality choices, Download, "Open in Download video…", the recent
// downloads from video pages and the site's notice. The analysis is app/social/social_window's.
// UI thread, inside a frame.
#include <cstdint>

#include "app/app.h"
#include "ui/dialog/dialog_runner.h"

namespace social {

enum class SocialVerdict : std::uint8_t { keep_open, download, open_video_page, close };

[[nodiscard]] SocialVerdict social_body(dialog::BodyContext& b, SocialWindow& window, app::App& app);

// The dialog pass's step on App::social_dialog: the analysis's answer taken in, the window drawn,
// a Download added or the video window opened on the link.
void run_social_window(app::App& app);

}  // namespace social
