/*
 * Takes the window from a pasted link to a download. start_analysis runs yt-dlp on a detached
 * thread that leaves its answer in a shared slot; take_analysis polls the slot and turns the
 * answer into choices or a message. download_chosen then needs that analysis and a valid
 * format_row, while open_in_video_window needs only the link and the folder. The thread works on
 * its own copies and never touches SocialWindow.
 */
#include "app/social/social_window.h"

#include <cmath>
#include <thread>
#include <variant>

#include "app/app.h"
#include "app/slots/window_slots.h"
#include "texts/ui_language.h"
#include "app/video/add_video.h"
#include "core/ascii.h"
#include "core/utf8.h"
#include "core/white_space.h"
#include "engine/files/naming.h"
#include "i18n/placeholders.h"
#include "tools/registry/registry.h"
#include "tools/servers/page_addresses.h"
#include "tools/video/choices.h"

namespace social {
namespace {

constexpr std::size_t kNoticeLine = 108;
// Counted in characters by cut_text, whereas kNoticeLine is compared with sizes in bytes.
constexpr std::size_t kReasonCut = 240;

bool contains_any(std::string_view text, std::initializer_list<std::string_view> words) {
  for (const std::string_view w : words) {
    if (text.find(w) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace

SocialWindow new_social_window(const std::filesystem::path& folder, std::optional<std::string> clipboard) {
  SocialWindow w{.folder = folder};
  if (clipboard && videodlg::site_notice(*clipboard) != nullptr) {
    w.address = std::string(white_space::trim(*clipboard));
    // Only a request: nothing in this function starts the analysis.
    w.analyze_requested = true;
  }
  return w;
}

std::string cut_text(std::string_view text, std::size_t n) {
  std::size_t at = 0, count = 0;
  while (at < text.size() && count < n) {
    // The minimum of one byte keeps the loop moving. With n = 3, "abcd" stops at byte 3 and
    // becomes "abc…", while "abc" reaches its end and comes back whole.
    at += std::max<std::size_t>(utf8::sequence_length(text, at), 1);
    ++count;
  }
  if (at >= text.size()) return std::string(text);
  return std::string(text.substr(0, at)) + "\u2026";
}

std::string duration_text(std::optional<double> seconds) {
  if (!seconds || !std::isfinite(*seconds)) return "\u2014";
  // Rounding comes before the split, so 59.6 gives "1:00", not "0:60"; 3725.4 gives 62 and 5,
  // hence "62:05". A negative duration counts as 0.
  const auto whole = static_cast<std::uint64_t>(std::max(0.0, std::round(*seconds)));
  const std::uint64_t rest = whole % 60;
  return std::to_string(whole / 60) + ":" + (rest < 10 ? "0" : "") + std::to_string(rest);
}

std::vector<std::string> notice_lines(std::string_view notice) {
  std::vector<std::string> lines;
  std::string line;
  for (const std::string_view word : white_space::split(notice)) {
    // The 1 is the joining space: after 100 bytes a 7-byte word still fits (108), an 8-byte one
    // starts a new line. An empty line takes its word whatever the length.
    if (!line.empty() && line.size() + 1 + word.size() > kNoticeLine) {
      lines.push_back(std::move(line));
      line.clear();
      // The word in hand and the rest of the notice are dropped here.
      if (lines.size() == 2) return lines;
    }
    if (!line.empty()) line += ' ';
    line += word;
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

std::string_view missing_video_text(videodlg::Platform platform) {
  switch (platform) {
    case videodlg::Platform::facebook:
      return "This link has no public video Zaro can download. Private posts, friends-only videos and login-only "
             "pages are not supported.";
    case videodlg::Platform::instagram:
      return "This post has no video Zaro can download. Photos, stories, private accounts and login-only posts are "
             "not supported.";
    case videodlg::Platform::tiktok:
      return "This link has no public video Zaro can download. Private videos and photo slides without a video track "
             "are not supported.";
    case videodlg::Platform::youtube: break;
  }
  return "This page has no downloadable video. Private, rented, paid or DRM-protected videos are not supported.";
}

std::string failure_message(std::string_view error, const videodlg::SiteNotice* site) {
  const std::string lower = ascii::lower(error);
  const videodlg::Platform platform = site ? site->platform : videodlg::Platform::youtube;
  const std::string_view name = site ? site->name : std::string_view("YouTube");
  // The first match wins, so the order matters: an error with both "private" and "drm" in it gets
  // the sign-in message.
  if (contains_any(lower, {"login", "private", "empty media", "cookies"})) {
    return std::string(i18n::tr("This content is private or needs a sign-in. Zaro does not bypass logins or private "
                                "accounts; only public or content you own is supported."));
  }
  if (contains_any(lower, {"drm", "protected"})) {
    return std::string(i18n::tr("This video is protected (DRM); Zaro does not remove protection."));
  }
  if (contains_any(lower, {"unsupported url", "no video"})) return std::string(missing_video_text(platform));
  return intl::fill_placeholders(i18n::tr("{platform} could not read this link: {reason}"),
                                 {{"platform", std::string(name)}, {"reason", cut_text(error, kReasonCut)}});
}

void start_analysis(SocialWindow& w, std::function<void()> wake) {
  const videodlg::SiteNotice* site = videodlg::site_notice(w.address);
  const auto tools = tools::tools_folder();
  // Without a tools folder or yt-dlp only the message changes; the former analysis and slot stay
  // as they were.
  if (!tools) {
    w.message = "Zaro's data folder is not available.";
    return;
  }
  const auto ytdlp = tools::installed_ytdlp(*tools);
  if (!ytdlp) {
    w.message = intl::fill_placeholders(
        i18n::tr("yt-dlp is needed for {platform}. Open Download video once to install it, then try again."),
        {{"platform", std::string(site ? site->name : "YouTube")}});
    return;
  }
  const std::string canonical = servers::canonical_video_address(white_space::trim(w.address));
  w.address = canonical;
  w.analysed_address = canonical;
  w.analysis.reset();
  w.message.reset();
  // Shared with the thread, so either side may let go first. A new analysis replaces the window's
  // slot, and a late answer to the earlier one goes unread.
  auto slot = std::make_shared<videodlg::LookupSlot>();
  std::thread([slot, program = ytdlp->exe, canonical, wake = std::move(wake)] {
    auto answer = video::probe_address(program, canonical, {});
    if (answer) {
      // Whichever type the probe answered goes in as it is; a failure goes in as text, which
      // take_analysis looks for first.
      std::visit([&](auto& a) { slot->put(std::move(a)); }, *answer);
    } else {
      slot->put(proc::describe(answer.error()));
    }
    if (wake) wake();
  }).detach();
  w.analysis_slot = std::move(slot);
}

void take_analysis(SocialWindow& w) {
  if (!w.analysis_slot) return;
  auto answer = w.analysis_slot->take();
  // Not answered yet: the slot stays for a later call.
  if (!answer) return;
  w.analysis_slot.reset();
  const videodlg::SiteNotice* site = videodlg::site_notice(w.address);
  if (const auto* error = std::get_if<std::string>(&*answer)) {
    w.message = failure_message(*error, site);
    return;
  }
  if (std::holds_alternative<video::ListAnswer>(*answer)) {
    w.message = std::string(i18n::tr("That link is a playlist or a gallery. Open one video's own page and paste its link."));
    w.analysis.reset();
    return;
  }
  auto& info = std::get<video::VideoInfo>(*answer);
  const auto tools = tools::tools_folder();
  const bool ffmpeg = tools && tools::installed_ffmpeg(*tools).has_value();
  // Has to run before info is moved into the analysis below.
  std::vector<video::FormatChoice> choices = video::format_choices(info, ffmpeg);
  if (choices.empty()) {
    w.message = std::string(missing_video_text(site ? site->platform : videodlg::Platform::youtube));
    w.analysis.reset();
    return;
  }
  w.analysis = videodlg::VideoLookup{.info = std::move(info), .choices = std::move(choices)};
  // The former row could lie past the end of the new choices.
  w.format_row = 0;
}

std::vector<std::uint64_t> recent_video_downloads(const app::App& app) {
  std::vector<std::uint64_t> ids;
  // The newest downloads sit at the end of the list, so it is walked backwards until five video
  // ones are found.
  for (auto it = app.items.rbegin(); it != app.items.rend() && ids.size() < 5; ++it) {
    if (it->item.video) ids.push_back(it->item.id);
  }
  return ids;
}

std::optional<std::uint64_t> download_chosen(app::App& app, const SocialWindow& w) {
  // With 3 choices, rows 0 to 2 pass; the indexing below relies on this check.
  if (!w.analysis || w.format_row >= w.analysis->choices.size()) return std::nullopt;
  const video::FormatChoice& choice = w.analysis->choices[w.format_row];
  return app::add_video(app, app::VideoAddRequest{.page = std::string(white_space::trim(w.address)),
                                                  .folder = w.folder,
                                                  .file_name = naming::sanitize_file_name(w.analysis->info.title) + "." +
                                                               choice.ext,
                                                  .selector = choice.selector,
                                                  .subs = {},
                                                  .size = choice.size,
                                                  .hand_off = {},
                                                  .start_now = true});
}

void open_in_video_window(app::App& app, const SocialWindow& w) {
  // Replaces a video window state already in the slot, its dialog included.
  app.slots->video_dialog = app::VideoWindow{.folder = w.folder, .page = std::string(white_space::trim(w.address)), .hand_off = {}};
}

}  // namespace social
