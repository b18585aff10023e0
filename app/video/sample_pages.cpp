/*
 * Builds a video window from constants in place of a yt-dlp run. The two talk samples are JSON
 * answers put through the real parser and apply_lookup_result, the playlist sample fills a
 * PlaylistPart by hand, and the helpers sample only attaches its panel to a blank dialog. Each of
 * these branches then meets at the end, where the dialog is moved into the app's window slot.
 */
#include "app/video/sample_pages.h"

#include <charconv>
#include <memory>

#include "app/app.h"
#include "app/slots/window_slots.h"
#include "texts/ui_language.h"
#include "app/video/video_dialog.h"
#include "store/category_model.h"

namespace app {
namespace {

constexpr std::string_view kTalkAddress = "https://example.com/talk";
constexpr std::string_view kPlaylistAddress = "https://example.com/playlist";

// The answers as yt-dlp prints them for a page.
constexpr std::string_view kTalkAnswer =
    R"json({"title": "A conference talk about download managers, recorded in Lisbon",
 "duration": 1830, "language": "en",
 "formats": [
  {"format_id": "140", "ext": "m4a", "vcodec": "none", "acodec": "mp4a", "filesize": 29000000},
  {"format_id": "18", "ext": "mp4", "height": 360, "vcodec": "avc1", "acodec": "mp4a", "filesize": 61000000},
  {"format_id": "137", "ext": "mp4", "height": 1080, "vcodec": "avc1", "acodec": "none", "filesize": 412000000}],
 "subtitles": {"de": [{"ext": "vtt", "name": "German"}], "pt-PT": [{"ext": "vtt", "name": "Portuguese (Portugal)"}],
               "ar": [{"ext": "vtt", "name": "Arabic"}]},
 "automatic_captions": {"en-orig": [{"ext": "vtt", "name": "English (Original)"}], "en": [{"ext": "vtt", "name": "English"}]}})json";
// No format here has both sound and picture: 140 is sound alone, 137 and 136 are picture alone.
// The other answer also has format 18, which carries both, so the two samples lead to different
// choices.
constexpr std::string_view kAdaptiveAnswer =
    R"json({"title": "A conference talk about download managers, recorded in Lisbon",
 "duration": 1830, "language": "en",
 "formats": [
  {"format_id": "140", "ext": "m4a", "vcodec": "none", "acodec": "mp4a", "filesize": 29000000},
  {"format_id": "137", "ext": "mp4", "height": 1080, "vcodec": "avc1", "acodec": "none", "filesize": 412000000},
  {"format_id": "136", "ext": "mp4", "height": 720, "vcodec": "avc1", "acodec": "none", "filesize": 201000000}]})json";

struct SampleEntry {
  std::string_view title;
  std::optional<double> duration;
  bool available;
};
// One of the six entries is unavailable and has no duration, so the window also shows a row that
// can't be checked; five start out chosen.
constexpr SampleEntry kCourse[] = {
    {"Segmented downloads, explained", 754, true}, {"Resuming a broken download", 512, true},
    {"Torrents and magnet links", 1103, true},     {"A private video", std::nullopt, false},
    {"Queues and the scheduler", 689, true},       {"Video pages and subtitles", 1460, true}};

std::string ui_language_code() { return std::string(i18n::catalogue().language_code(i18n::current_language())); }

// A preset index written as digits with an optional leading plus, below `count`; else the fourth.
std::size_t preset_of(std::string_view argument, std::size_t count) {
  // std::from_chars does not accept a leading plus, so one is taken off first.
  if (!argument.empty() && argument.front() == '+') argument.remove_prefix(1);
  std::size_t value = 0;
  const auto [end, error] = std::from_chars(argument.data(), argument.data() + argument.size(), value);
  // The whole text must be a number below count: "+2" gives 2, while "", "2x", "-1" and a number
  // too large for size_t all give 3, the same preset a new PlaylistPart starts with.
  if (argument.empty() || error != std::errc() || end != argument.data() + argument.size() || value >= count) return 3;
  return value;
}

}  // namespace

bool open_sample_video_page(App& app, std::string_view name, std::string_view argument) {
  // Unknown names leave before anything is built, so the app is untouched when the result is
  // false.
  if (name != "video-subs" && name != "video-adaptive" && name != "video-playlist" && name != "video-helpers")
    return false;
  // Takes the video category's folder with the user's edits applied, so the sample shows the
  // folder set in this copy.
  const auto folder = model::category_folder_with_edits(settings::BuiltinCategory::video, app.default_folder,
                                                        app.settings.category_dirs);
  auto dialog =
      std::make_shared<videodlg::VideoDialog>(videodlg::blank_video_dialog(folder, {}, app.settings.video_subs));
  if (name == "video-helpers") {
    // The Helpers window over an empty video window, as its "Helpers..." button opens it.
    dialog->helper_panel = open_helpers_window();
  } else if (name == "video-playlist") {
    dialog->address = std::string(kPlaylistAddress);
    // Both addresses are set alike, so the text in the address field is also the one the dialog
    // holds as looked up.
    dialog->looked_up_address = dialog->address;
    // The total of six turns page mode off. The program path stays empty because no listing is
    // started; with none present, poll_listing returns false at once.
    videodlg::PlaylistPart part =
        videodlg::new_playlist_part(std::size(kCourse), {}, dialog->address, {}, "Download managers, a course");
    // Indexes start at 1, so the first entry's address ends in "/1" and the last one's in "/6".
    std::uint64_t index = 1;
    for (const SampleEntry& e : kCourse) {
      part.entries.push_back({.duration = e.duration,
                              .address = std::string(kPlaylistAddress) + "/" + std::to_string(index),
                              .title = std::string(e.title),
                              .index = index,
                              .unavailable = !e.available});
      // Entry, mark and count are updated together, as poll_listing does for real finds; leaving
      // one out would break toggle_entry and check_all.
      part.checked.push_back(e.available);
      part.chosen += e.available;
      ++index;
    }
    // The number of quality choices depends on whether ffmpeg was seen, so an index accepted on
    // one computer can fall back to 3 on another.
    part.preset = preset_of(argument, videodlg::quality_choices(videodlg::tools_seen(*dialog).ffmpeg).size());
    dialog->playlist = std::move(part);
  } else {
    const auto info = video::parse_video_info(name == "video-subs" ? kTalkAnswer : kAdaptiveAnswer);
    if (!info) return true;
    dialog->address = std::string(kTalkAddress);
    dialog->looked_up_address = dialog->address;
    videodlg::apply_lookup_result(*dialog, *info, ui_language_code());
  }
  // Assigning the slot replaces a video window already held there.
  app.slots->video_dialog = VideoWindow{.folder = folder, .page = {}, .hand_off = {}, .dialog = std::move(dialog)};
  return true;
}

}  // namespace app
