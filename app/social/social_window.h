#pragma once
// The state of the social media downloader window while it is open: the link, its analysis by
// yt-dlp on a thread of its own (one video's details and quality choices, or the message a failure,
// a list or a post without video becomes), the chosen row; and the small texts its body shows
// (cut titles, the duration, the site's notice in two lines, the recent downloads). UI thread
// unless noted.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/social/preview_fetch.h"
#include "app/video/site_notices.h"
#include "app/video/video_dialog.h"

namespace app {
struct App;
}

namespace social {

struct SocialWindow {
  std::optional<videodlg::VideoLookup> analysis;
  std::string address;
  std::filesystem::path folder;
  std::string analysed_address;
  std::optional<std::string> message;
  std::shared_ptr<videodlg::LookupSlot> analysis_slot;  // while an analysis runs
  std::size_t format_row = 0;
  std::string preview_address;                   // the picture fetched last
  std::shared_ptr<PreviewSlot> preview_slot;     // while it is fetched
  std::optional<std::string> preview;            // its bytes, once they decode
  bool analyze_requested = false;
  bool focus_done = false;
};

// `clipboard`: the clipboard's text (none off-screen); a link of one of the four sites becomes the
// link and is analysed at once.
[[nodiscard]] SocialWindow new_social_window(const std::filesystem::path& folder, std::optional<std::string> clipboard);

// The first `n` characters, then "…" when there were more.
[[nodiscard]] std::string cut_text(std::string_view text, std::size_t n);
// Whole seconds as minutes and two-digit seconds ("62:05"); "—" without a duration.
[[nodiscard]] std::string duration_text(std::optional<double> seconds);
// The notice in at most two lines of at most 108 characters, words joined by single spaces.
[[nodiscard]] std::vector<std::string> notice_lines(std::string_view notice);
// The site's own text for a link without a video it can download.
[[nodiscard]] std::string_view missing_video_text(videodlg::Platform platform);
// The message a failed analysis becomes; `site` none counts as YouTube.
[[nodiscard]] std::string failure_message(std::string_view error, const videodlg::SiteNotice* site);

// Analyze: the message when there is no tools folder or no yt-dlp, else the analysis started
// (`wake` called on its thread once it answered).
void start_analysis(SocialWindow& window, std::function<void()> wake);
// A finished analysis taken in: the video with its choices (the first chosen), or the message.
void take_analysis(SocialWindow& window);

// The last five downloads of the list that came from a video page, newest first.
[[nodiscard]] std::vector<std::uint64_t> recent_video_downloads(const app::App& app);

// Download: the chosen row added as a video download under the title's name; none when the
// link does not parse or the row is gone.
std::optional<std::uint64_t> download_chosen(app::App& app, const SocialWindow& window);
// "Open in Download video…": the video window on the link.
void open_in_video_window(app::App& app, const SocialWindow& window);

}  // namespace social
