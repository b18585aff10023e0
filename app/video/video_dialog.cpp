/*
 * Takes the video page window from an address to a chosen format, file name and subtitles.
 * start_lookup probes the address on a detached thread that leaves its answer in a LookupSlot;
 * take_lookup_answer polls that slot and turns the answer into a video with choices, a playlist
 * part or an error line. The subtitle picker is one index whose layout preferred_subtitle,
 * subtitle_items and chosen_subs share: none, then an item for all uploader tracks when there are
 * two or more, then the rows. Those three must change together.
 */
#include "app/video/video_dialog.h"
#include "errors/error_texts.h"

#include <algorithm>
#include <functional>
#include <thread>
#include <utility>

#include "texts/ui_language.h"
#include "app/video/lookup_failure.h"
#include "core/ascii.h"
#include "core/url.h"
#include "engine/files/naming.h"
#include "i18n/placeholders.h"
#include "tools/process/tool_error.h"
#include "tools/registry/registry.h"
#include "tools/servers/page_addresses.h"

namespace videodlg {
namespace {

std::string_view trimmed(std::string_view text) { return ascii::trim(text); }

// The primary subtag of a language code: its text up to the first "_" or "-", lower-cased.
std::string primary_subtag(std::string_view code) {
  // Without a separator the whole code is kept: "pt-BR" gives "pt", "EN" gives "en".
  const auto end = code.find_first_of("_-");
  return ascii::lower(code.substr(0, end));
}

std::size_t uploader_rows(const std::vector<video::SubtitleRow>& rows) {
  return static_cast<std::size_t>(std::count_if(rows.begin(), rows.end(), [](const auto& r) { return !r.automatic; }));
}

proc::PageRequest details_of(const ipc::LaunchRequest& h) {
  proc::PageRequest page;
  page.referrer = h.referer.value_or("");
  page.user_agent = h.user_agent.value_or("");
  page.cookie_header = h.cookies.value_or("");
  for (const auto& c : h.cookie_jar) {
    page.cookies.push_back({.name = c.name,
                            .value = c.value,
                            .domain = c.domain,
                            .path = c.path,
                            .host_only = c.host_only,
                            .secure = c.secure,
                            .expires = c.expires});
  }
  return page;
}

}  // namespace

// Widens the match pass by pass: same code and same kind, then the same code of either kind, then
// the same primary subtag; within a pass the first row wins. With the rows en and de from the
// uploader and then an automatic fr, base is 2, so a wish for "de" finds row 1 and returns item 3.
std::size_t preferred_subtitle(const std::vector<video::SubtitleRow>& rows, const settings::Subs& subs) {
  if (subs.langs.empty()) return 0;
  const std::size_t uploaders = uploader_rows(rows);
  const std::size_t base = uploaders >= 2 ? 2 : 1;
  const std::string& wanted = subs.langs.front();
  if (wanted == "all") {
    if (uploaders >= 2) return 1;
    // With a single uploader track there is no item for all of them, so "all" falls to that
    // track's own row, and to none when every row is automatic.
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (!rows[i].automatic) return i + base;
    return 0;
  }
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i].code == wanted && rows[i].automatic == subs.automatic) return i + base;
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i].code == wanted) return i + base;
  const std::string primary = primary_subtag(wanted);
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (primary_subtag(rows[i].code) == primary) return i + base;
  return 0;
}

void LookupSlot::put(Answer answer) {
  const std::lock_guard lock(mutex_);
  answer_ = std::move(answer);
}

std::optional<LookupSlot::Answer> LookupSlot::take() {
  const std::lock_guard lock(mutex_);
  std::optional<Answer> out = std::move(answer_);
  // A moved-from optional still holds a value, so without the reset the next take would return an
  // emptied answer.
  answer_.reset();
  return out;
}

bool is_page_address(std::string_view text) {
  const auto parsed = url::Url::parse(trimmed(text));
  return parsed && (parsed->scheme() == "http" || parsed->scheme() == "https");
}

VideoDialog blank_video_dialog(const std::filesystem::path& folder, std::string_view clipboard,
                               const settings::Subs& subs) {
  VideoDialog d;
  if (is_page_address(clipboard)) d.address = std::string(trimmed(clipboard));
  d.folder = folder.string();
  d.subs = subs;
  d.embed_subs = subs.embed;
  return d;
}

VideoDialog new_video_dialog(const std::filesystem::path& folder, std::string_view page, ipc::LaunchRequest request,
                             const settings::Subs& subs) {
  VideoDialog d = blank_video_dialog(folder, {}, subs);
  const std::string canonical = servers::canonical_video_address(page);
  d.request = std::move(request);
  // Both fields get the same canonical text because page_request compares them: if they differed,
  // the look-up would go out without the browser's details.
  d.address = canonical;
  d.handed_address = canonical;
  d.auto_lookup = true;
  return d;
}

const ToolsSeen& tools_seen(VideoDialog& dialog) {
  // Caches even a negative answer, so repeated calls do not read the tools folder again. The
  // returned reference points into dialog.tools and ends with its reset.
  if (!dialog.tools) {
    ToolsSeen seen;
    if (const auto folder = tools::tools_folder()) {
      if (const auto ytdlp = tools::installed_ytdlp(*folder)) seen.ytdlp = ytdlp->exe;
      seen.ffmpeg = tools::installed_ffmpeg(*folder).has_value();
    }
    dialog.tools = std::move(seen);
  }
  return *dialog.tools;
}

proc::PageRequest page_request(const VideoDialog& dialog) {
  // Once the user has typed another address, the handed-over cookies and referrer must not go
  // along with it. In a blank dialog both addresses can be empty and so equal, hence the second
  // test.
  if (trimmed(dialog.address) != dialog.handed_address || dialog.handed_address.empty()) return {};
  return details_of(dialog.request);
}

// The worker gets its own copies of everything it uses, so the dialog may go away while it runs;
// wake must stay callable for that long too.
void start_lookup(VideoDialog& dialog, std::function<void()> wake) {
  const std::filesystem::path program = tools_seen(dialog).ytdlp.value_or(std::filesystem::path());
  dialog.address = servers::canonical_video_address(trimmed(dialog.address));
  const std::string address(trimmed(dialog.address));
  auto slot = std::make_shared<LookupSlot>();
  proc::PageRequest details = page_request(dialog);
  // Kept for the playlist and the error text, which go by the program and details of this look-up
  // even if the address is edited meanwhile.
  dialog.lookup_context = LookupContext{.program = program, .details = details};
  // The worker holds the slot; a newer look-up drops the window's reference and its answer with it.
  std::thread([slot, program, address, details = std::move(details), wake = std::move(wake)] {
    auto answer = video::probe_address(program, address, details);
    if (answer) {
      std::visit([&](auto& a) { slot->put(std::move(a)); }, *answer);
    } else {
      slot->put(errors::tool_run_error_text(answer.error()));
    }
    // Called after put, so a frame woken by it finds the answer in the slot.
    if (wake) wake();
  }).detach();
  dialog.lookup_slot = std::move(slot);
  dialog.looked_up_address = address;
  dialog.lookup.reset();
  dialog.playlist.reset();
  dialog.error_line.reset();
}

void take_lookup_answer(VideoDialog& dialog, std::string_view ui_language) {
  if (!dialog.lookup_slot) return;
  std::optional<LookupSlot::Answer> answer = dialog.lookup_slot->take();
  if (!answer) return;
  dialog.lookup_slot.reset();
  if (auto* info = std::get_if<video::VideoInfo>(&*answer)) {
    apply_lookup_result(dialog, std::move(*info), ui_language);
  } else if (auto* list = std::get_if<video::ListAnswer>(&*answer)) {
    const LookupContext context = dialog.lookup_context.value_or(LookupContext{});
    dialog.playlist =
        new_playlist_part(list->count, context.program, dialog.looked_up_address, context.details, list->title);
    load_entries_page(*dialog.playlist, 1);
  } else {
    const LookupContext context = dialog.lookup_context.value_or(LookupContext{});
    // A cookie header from the page counts first; the browser source is looked up only without
    // one.
    CookieOrigin origin{.page = !ascii::trim(context.details.cookie_header).empty()};
    if (!origin.page) {
      if (const auto source = proc::cookie_source()) origin.browser = source->browser;
    }
    dialog.error_line = lookup_failure_message(std::get<std::string>(*answer), origin);
  }
}

void apply_lookup_result(VideoDialog& dialog, video::VideoInfo info, std::string_view ui_language) {
  // A page yt-dlp knows only by its file name keeps the title the browser handed over.
  if (dialog.request.video_title && !trimmed(*dialog.request.video_title).empty() &&
      trimmed(dialog.address) == dialog.handed_address && video::title_is_file_name(info.title, dialog.address)) {
    // Must come before the info is stored, as update_target_path builds the file name from this
    // title.
    info.title = std::string(trimmed(*dialog.request.video_title));
  }
  const bool ffmpeg = tools_seen(dialog).ffmpeg;
  std::vector<video::FormatChoice> choices = video::format_choices(info, ffmpeg);
  dialog.choice = 0;
  dialog.error_line = choices.empty()
                          ? std::optional<std::string>(std::string(i18n::tr("No video this can download on that page")))
                          : std::nullopt;
  dialog.subtitle_rows = video::subtitle_languages(info, ui_language);
  dialog.subtitle_choice = preferred_subtitle(dialog.subtitle_rows, dialog.subs);
  // info is moved only now, after the choices and subtitle rows were read from it.
  // update_target_path comes last because it needs the stored look-up and choice 0; with no
  // choices it returns early and the file name stays as it was.
  dialog.lookup = VideoLookup{.info = std::move(info), .choices = std::move(choices)};
  update_target_path(dialog);
}

void apply_lookup_again(VideoDialog& dialog, std::string_view ui_language) {
  dialog.tools.reset();
  // Passes a copy of the info, since the call overwrites dialog.lookup. The format choice goes
  // back to the first and the subtitle choice to the preference.
  if (dialog.lookup) apply_lookup_result(dialog, dialog.lookup->info, ui_language);
}

void update_target_path(VideoDialog& dialog) {
  if (!dialog.lookup || dialog.choice >= dialog.lookup->choices.size()) return;
  dialog.file_name =
      naming::sanitize_file_name(dialog.lookup->info.title) + "." + dialog.lookup->choices[dialog.choice].ext;
}

SubtitleItems subtitle_items(const VideoDialog& dialog) {
  SubtitleItems out;
  out.labels.emplace_back(i18n::tr(dialog.subtitle_rows.empty() && dialog.lookup ? "None on this page" : "None"));
  out.all_uploaders = uploader_rows(dialog.subtitle_rows) >= 2;
  if (out.all_uploaders) out.labels.emplace_back(i18n::tr("All the uploader's"));
  for (const auto& row : dialog.subtitle_rows) {
    out.labels.push_back(row.automatic
                             ? intl::fill_placeholders(i18n::tr("{language}, automatic"), {{"language", row.name}})
                             : row.name);
  }
  return out;
}

settings::Subs chosen_subs(const VideoDialog& dialog, bool embed) {
  settings::Subs subs;
  if (dialog.subtitle_choice == 0) return subs;
  // Undoes the picker's offset: with base 2, item 3 is row 1; with base 1, item 1 is row 0. Item 0
  // has returned above and item 1 of base 2 is caught first below, so the unsigned subtraction
  // cannot wrap.
  const std::size_t base = uploader_rows(dialog.subtitle_rows) >= 2 ? 2 : 1;
  if (base == 2 && dialog.subtitle_choice == 1) {
    subs.langs = {"all"};
  } else if (dialog.subtitle_choice - base < dialog.subtitle_rows.size()) {
    const auto& row = dialog.subtitle_rows[dialog.subtitle_choice - base];
    subs.langs = {row.code};
    subs.automatic = row.automatic;
  }
  // An item past the rows leaves langs empty, and then embed stays off.
  subs.embed = embed && !subs.langs.empty();
  return subs;
}

std::vector<QualityPreset> quality_choices(bool has_ffmpeg) {
  std::vector<QualityPreset> out;
  // Separate video and audio streams need ffmpeg to join them, so without it only formats holding
  // both are asked for.
  out.push_back({std::string(i18n::tr("Best quality")), has_ffmpeg ? "bv*+ba/b" : "b", "mp4"});
  for (const int height : {2160, 1440, 1080, 720, 480, 360}) {
    const std::string h = std::to_string(height);
    // "<=?" keeps formats of unknown height (a plain page's videos): the limit holds where a height is known.
    out.push_back({intl::fill_placeholders(i18n::tr("Up to {height}p"), {{"height", h}}),
                   has_ffmpeg ? "bv*[height<=?" + h + "]+ba/b[height<=?" + h + "]" : "b[height<=?" + h + "]", "mp4"});
  }
  out.push_back({std::string(i18n::tr("Audio only, original")), "ba", "m4a"});
  // The presets below convert the audio, which yt-dlp does with ffmpeg.
  if (!has_ffmpeg) return out;
  out.push_back({format_label("Audio only MP3 VBR"), "mp3:0", "mp3"});
  for (const int rate : {320, 256, 192, 128}) {
    out.push_back(
        {format_label("Audio only MP3 " + std::to_string(rate) + " kbps"), "mp3:" + std::to_string(rate), "mp3"});
  }
  out.push_back({format_label("Audio only OPUS"), "opus:", "opus"});
  out.push_back({format_label("Audio only FLAC"), "flac:", "flac"});
  return out;
}

std::string format_label(std::string_view label) {
  constexpr std::string_view original = "Audio only original", audio = "Audio only";
  // The longer prefix must be tested first: "Audio only original m4a" also starts with the shorter
  // one and would get "original m4a" as its type.
  if (label.starts_with(original)) {
    return intl::fill_placeholders(i18n::tr("Audio only, original {type}"),
                                   {{"type", intl::isolate_ltr(trimmed(label.substr(original.size())))}});
  }
  if (label.starts_with(audio)) {
    return intl::fill_placeholders(i18n::tr("Audio only {type}"),
                                   {{"type", intl::isolate_ltr(trimmed(label.substr(audio.size())))}});
  }
  return intl::isolate_ltr(label);
}

}  // namespace videodlg
