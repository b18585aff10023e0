/*
 * Draws the window that looks up a web page's video or playlist through yt-dlp and turns what the
 * user picks into downloads. run_video_page_window is the entry for each pass: it takes in
 * finished look-ups and installs, shows the dialog, whose callback draws video_page_body, and then
 * acts on what the body left behind. The VideoDialog held by the app's slot carries all of this
 * from one frame to the next, so a click often sets a field that a later step or frame reads. A
 * download goes through three stages: the body confirms it, the pass settles the folder, and
 * add_downloads hands it to the app.
 */
#include "windows/video/video_page_window.h"

#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/adding/file_info_ops.h"
#include "app/app.h"
#include "app/slots/window_slots.h"
#include "process/process_values.h"
#include "texts/number_texts.h"
#include "texts/ui_language.h"
#include "app/video/add_video.h"
#include "app/video/ytdlp_update_check.h"
#include "core/ascii.h"
#include "engine/files/naming.h"
#include "store/category_model.h"
#include "i18n/placeholders.h"
#include "ui/controls/button.h"
#include "ui/controls/check_box.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/context_menus.h"
#include "ui/controls/edit_box.h"
#include "ui/controls/edit_focus.h"
#include "ui/dialog/body_helpers.h"
#include "ui/paint/full_text.h"
#include "ui/paint/text_painters.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/keyboard.h"
#include "ui/widgets/mirror.h"
#include "ui/window/clipboard_reader.h"
#include "ui/window/window_shell.h"
#include "windows/adddlg/create_folder_window.h"
#include "windows/dialogs/confirm_window.h"
#include "windows/dialogs/dialog_request.h"
#include "windows/pickers/file_picker.h"
#include "windows/torrent/busy_indicator.h"
#include "windows/video/button_widths.h"
#include "windows/video/choice_rows.h"
#include "windows/video/helpers_button.h"

namespace videodlg {
namespace {

using theme::Role;
using widgets::RectF;
using winui::ButtonKind;

constexpr std::string_view kId = "video-page";
constexpr std::string_view kPickerKey = "video-folder";
// Positions are unscaled layout units, which b.at_x and b.at_y turn into screen positions. Content
// ends at 489; the buttons placed by hand subtract 8 from 497 and so end on the same line.
constexpr float kRight = 489, kRightEdge = 497;

palette::Colour colour(Role role) { return theme::current_palette()[role]; }

// The English text is the key for the translation. The text is measured at screen size, so
// dividing by the scale brings the width back to the layout units of the constants here.
float caption_width(const dialog::BodyContext& b, std::string_view english) {
  return b.text.width(winui::shown_caption(i18n::tr(english)).text) / b.scale;
}

float button_width(const dialog::BodyContext& b, std::string_view english, float minimum, float maximum) {
  return caption_button_width(caption_width(b, english), minimum, maximum);
}

// The label column's width: the widest of the three form labels plus 17, within [70, 150].
float label_column(const dialog::BodyContext& b, bool playlist) {
  // Measured in the current language, so the fields start right of the longest translation. A
  // widest label of 40 gives 57, raised to 70; 100 gives 117; 140 gives 157, cut to 150.
  float widest = 0;
  for (const std::string_view l :
       {std::string_view("Save to"), playlist ? std::string_view("Quality") : std::string_view("File name"),
        std::string_view("Subtitles")}) {
    widest = std::max(widest, b.text.width(i18n::tr(l)) / b.scale);
  }
  return std::clamp(widest + 17, 70.0f, 150.0f);
}

// The row's y is part of the tip's id, which keeps the labels at 266, 297 and 328 apart. The
// label's limit lies 5 units before the field that starts at column.
void form_label(dialog::BodyContext& b, float y, std::string_view english, float column, bool enabled) {
  (void)paint::label_with_tip(b.painter, b.text, b.at_x(11), b.at_y(y), i18n::tr(english),
                              colour(enabled ? Role::text : Role::text_disabled), b.at_x(column - 5),
                              paint::full_text_id({"video-label", std::to_string(static_cast<int>(y))}));
}

std::string count_text(std::uint64_t n) { return i18n::format_integer(n); }

// The playlist's status line, note line, entries and buttons.
void playlist_section(dialog::BodyContext& b, PlaylistPart& part, float limit, bool status_free) {
  // Polled before the size is read, so the status, the rows and the buttons below all describe the
  // state the poll leaves.
  const bool listing = poll_listing(part);
  // A running listing asks for another frame by itself, so the count keeps moving while the user
  // does nothing.
  if (listing) window::repaint_after(std::chrono::milliseconds(250));
  const std::size_t n = part.entries.size();
  auto& cat = i18n::catalogue();
  const auto lang = i18n::current_language();
  // The caller passes false while a look-up runs, because that draws its own text on this same
  // row.
  if (status_free) {
    std::string status;
    float x = 11;
    if (listing) {
      status = part.total ? intl::fill_placeholders(i18n::tr("Listing the videos: {n} of {total}"),
                                                    {{"n", count_text(n)}, {"total", count_text(*part.total)}})
                          : intl::fill_placeholders(i18n::tr("Listing the videos: {n}"), {{"n", count_text(n)}});
      torrentdlg::busy_indicator(b, 18, 66, 6);
      x = 31;
    } else {
      // Isolating the title keeps a right-to-left one from reordering the numbers and punctuation
      // around it.
      const std::string title = intl::isolate_first_strong(part.title);
      // With 50 entries of a total of 120 the line says 50 of 120, and the plural form follows
      // 120, the number next to the noun. Once all 120 are listed, or when no total is known, the
      // other branch gives just the count.
      if (part.total && n < *part.total) {
        status =
            intl::fill_placeholders(cat.translate_plural(lang, *part.total, "{title}: {listed} of {total} video listed",
                                                         "{title}: {listed} of {total} videos listed"),
                                    {{"title", title}, {"listed", count_text(n)}, {"total", count_text(*part.total)}});
      } else {
        status =
            intl::fill_placeholders(cat.translate_plural(lang, n, "{title}: {count} video", "{title}: {count} videos"),
                                    {{"title", title}, {"count", count_text(n)}});
      }
    }
    text_line(b, x, 70, status, Role::text, limit, "playlist-status");
  }
  // Both notes use the row at 86, so a message takes the place of the note about the limit.
  if (part.message) {
    text_line(b, 11, 86, *part.message, Role::error, kRight, "playlist-note");
  } else if (part.capped) {
    text_line(b, 11, 86,
              intl::fill_placeholders(i18n::tr("Only the first {n} videos are listed."),
                                      {{"n", count_text(playlist::kMaxEntries)}}),
              Role::text_muted, kRight, "playlist-note");
  }

  std::vector<ChoiceRow> rows;
  rows.reserve(n);
  // Row i stands for entry i, and part.checked runs parallel to the entries. Leaving out a row
  // here would make the events below act on the wrong video.
  for (std::size_t i = 0; i < n; ++i) {
    const auto& e = part.entries[i];
    // An unavailable entry gets no checked state at all, rather than an unchecked one, and is
    // dimmed. The find text is the bare title, without the isolation added to the shown text.
    rows.push_back({.text = intl::isolate_first_strong(e.title),
                    .end_text = e.duration ? video::format_duration(*e.duration) : std::string(),
                    .find_text = e.title,
                    .icon = "video." + part.extension,
                    .checked = e.unavailable ? std::nullopt : std::optional<bool>(part.checked[i]),
                    .dimmed = e.unavailable});
  }
  // The list ends at 214 here, not at 244 as for a single video, to leave room for the row of
  // buttons at 222.
  const ChoiceRowsEvents events =
      choice_rows(b, "playlist-rows", i18n::tr("Videos"), 11, 94, kRight, 214, rows, part.selected);
  if (events.selected) part.selected = events.selected;
  if (events.toggled) toggle_entry(part, *events.toggled);

  // Select all, Select none and Stop listing, Load more or List the rest, from the left.
  float x = 11;
  const float select_all_w = button_width(b, "Select all", 90, 150);
  // Both buttons are drawn and their clicks stored before either is acted on. Calling push inside
  // the || would skip drawing the second button in the frame where the first is clicked.
  const bool all = push(b, x, 222, select_all_w, "Select all", ButtonKind::normal).clicked;
  x += select_all_w + 8;
  const float select_none_w = button_width(b, "Select none", 90, 150);
  const bool none = push(b, x, 222, select_none_w, "Select none", ButtonKind::normal).clicked;
  x += select_none_w + 8;
  // The flag is the value to set: true when Select all was clicked, false when only Select none
  // was.
  if (all || none) check_all(part, all);
  // An empty caption means that nothing is running and there is no more to fetch; the test below
  // then draws no third button.
  const std::string_view third = listing         ? "Stop listing"
                                 : !part.more    ? ""
                                 : part.one_page ? "Load more"
                                                 : "List the rest";
  if (!third.empty() && push(b, x, 222, button_width(b, third, 100, 150), third, ButtonKind::normal).clicked) {
    if (listing) {
      stop_listing(part);
    } else {
      // Goes on after the last entry's own index, not after the number of rows: a last index of 50
      // asks from 51. An empty list starts at 1.
      load_entries_page(part, part.entries.empty() ? 1 : part.entries.back().index + 1);
    }
  }
  const std::string chosen = intl::fill_placeholders(i18n::tr("{n} of {total} chosen"),
                                                     {{"n", count_text(part.chosen)}, {"total", count_text(n)}});
  const paint::Label l = paint::label_elided_at(b.painter, b.text, b.at_x(kRight) - 1, b.at_y(236), chosen,
                                                colour(Role::text_muted), b.at_x(x));
  (void)winui::readable_text({l.rect.left, l.rect.top, l.rect.right, l.rect.bottom}, "playlist-chosen", chosen);
}

}  // namespace

// Draws the whole window for one frame, writes edits straight into the dialog and returns what the
// frame decided. It adds no downloads itself: with the download verdict, start_mode is already set
// to tell which button asked.
VideoPageVerdict video_page_body(dialog::BodyContext& b, VideoDialog& dialog) {
  // The scope has to live to the end of the body, as the controls below are laid out from left to
  // right and rely on it for right-to-left languages.
  widgets::MirrorScope span(b.x, b.at_x(kVideoWidth), b.right_to_left);
  const ToolsSeen tools = tools_seen(dialog);
  const bool ytdlp_ok = tools.ytdlp.has_value(), ffmpeg_ok = tools.ffmpeg;
  const widgets::FrameInput& in = widgets::current_input();

  // The address and Look up.
  b.text.paint(b.painter.list, b.at_x(11), b.at_y(21), i18n::tr("Page address"), colour(Role::text), b.right_to_left);
  const float look_w = button_width(b, "Look up", 90, 160);
  const float look_x = kRightEdge - 8 - look_w;
  // The box edits dialog.address in place, so the checks below already see what was typed in this
  // frame.
  const winui::EditResponse address =
      winui::edit_box(rect_at(b, 11, 28, look_x - 8, 49), dialog.address, true, false, false);
  // Focus is given once, in the first frame. Doing it in every frame would pull the caret back out
  // of the other fields.
  if (!dialog.focus_done) {
    winui::focus_edit_box(address);
    dialog.focus_done = true;
  }
  const bool installing = dialog.install_kind.has_value();
  // A look-up and an install exclude each other here: while either runs, Look up is disabled and
  // Enter in the address box starts nothing.
  const bool busy = dialog.lookup_slot != nullptr || installing;
  const bool lookup_on = ytdlp_ok && is_page_address(dialog.address) && !busy;
  const bool look_clicked =
      push(b, look_x, 28, look_w, "Look up", lookup_on ? ButtonKind::default_button : ButtonKind::disabled).clicked;
  const bool enter = widgets::enter_pressed(in);
  // auto_lookup stays set until a look-up is possible, so a window opened with a page but without
  // yt-dlp starts its look-up once the tool is there. Enter counts here only with the address box
  // focused; elsewhere it means Download Now.
  if (lookup_on && (look_clicked || (address.focused && enter) || dialog.auto_lookup)) {
    dialog.auto_lookup = false;
    start_lookup(dialog, [] { window::wake_ui(); });
  }
  // Read again after start_lookup, so a look-up started in this frame already counts for the
  // status row and for the download buttons.
  const bool looking = dialog.lookup_slot != nullptr;

  // The status row: an install, the look-up, the playlist's progress, the title, or what is
  // missing with its Install button.
  const std::optional<tools::ToolKind> offered = !ytdlp_ok    ? std::optional(tools::ToolKind::YtDlp)
                                                 : !ffmpeg_ok ? std::optional(tools::ToolKind::Ffmpeg)
                                                              : std::nullopt;
  // yt-dlp is offered before ffmpeg, because without it no page can be looked up at all.
  const std::string_view offer = !offered ? ""
                                 : *offered == tools::ToolKind::YtDlp
                                     ? "Video lookups use yt-dlp (about 23 MB, checked against its signature)."
                                     : "The best qualities, MP3, Opus and FLAC need ffmpeg (about 80 MB).";
  float limit = kRight;
  // The button ends at 489 and the status text stops 9 units before it. A width of 120 puts its
  // left side at 369 and the text's limit at 360.
  if (offered && !installing) {
    const std::string_view caption = *offered == tools::ToolKind::YtDlp ? "Install yt-dlp" : "Install ffmpeg";
    const float width = button_width(b, caption, 90, 200);
    const float left = kRightEdge - 8 - width;
    limit = left - 9;
    // The click is only noted here, since the body has no App to start an install with;
    // take_install picks it up in a following pass.
    if (push(b, left, 57, width, caption, ButtonKind::normal).clicked) dialog.install_requested = *offered;
  }
  // One row serves several messages, so the order of the branches is their priority: an install,
  // then a look-up, then the title or an offer. A playlist writes its own line in
  // playlist_section.
  if (installing) {
    torrentdlg::busy_indicator(b, 18, 66, 6);
    text_line(b, 31, 70,
              i18n::tr(*dialog.install_kind == tools::ToolKind::Ffmpeg ? "Downloading and verifying ffmpeg (about 80 MB)..."
                                                                       : "Downloading and verifying yt-dlp..."),
              Role::text, kRight, "video-status");
  } else if (looking) {
    torrentdlg::busy_indicator(b, 18, 66, 6);
    text_line(b, 31, 70, i18n::tr("Looking the page up..."), Role::text, kRight, "video-status");
  } else if (!dialog.playlist && dialog.lookup) {
    // The ffmpeg offer replaces the title only when this video's best quality needs merging.
    // Otherwise the title stays, with the Install button still beside it.
    if (!ffmpeg_ok && !offer.empty() && video::best_needs_merge(dialog.lookup->info)) {
      text_line(b, 11, 70, i18n::tr(offer), Role::text_muted, limit, "video-offer");
    } else {
      text_line(b, 11, 70, dialog.lookup->info.title, Role::text, limit, "video-title");
    }
  } else if (!dialog.playlist && !offer.empty()) {
    text_line(b, 11, 70, i18n::tr(offer), Role::text_muted, limit, "video-offer");
  }

  // The error or note line.
  const bool has_choice = dialog.lookup && dialog.choice < dialog.lookup->choices.size();
  if (dialog.error_line) {
    text_line(b, 11, 86, *dialog.error_line, Role::error, kRight, "video-error");
  } else if (has_choice && dialog.lookup->choices[dialog.choice].selector == "flac:") {
    text_line(b, 11, 86,
              i18n::tr("FLAC keeps the sound exactly, but it can't add quality the site's sound doesn't have: the file "
                       "is only bigger."),
              Role::text_muted, kRight, "video-flac");
  }

  // The list: a playlist's entries, or the formats of one video.
  if (dialog.playlist) {
    playlist_section(b, *dialog.playlist, kRight, !looking);
  } else {
    std::vector<ChoiceRow> rows;
    if (dialog.lookup) {
      for (const auto& c : dialog.lookup->choices) {
        rows.push_back({.text = format_label(c.label),
                        .end_text = c.size ? app::grouped_size_text(*c.size) : std::string(i18n::tr("size unknown")),
                        .find_text = c.label,
                        .icon = "video." + c.ext});
      }
    }
    // Before a look-up there are no rows, and an index past the end must not reach the list, so in
    // both cases nothing is shown as selected.
    const std::optional<std::size_t> shown = dialog.choice < rows.size() ? std::optional(dialog.choice) : std::nullopt;
    const ChoiceRowsEvents events =
        choice_rows(b, "video-choices", i18n::tr("Quality"), 11, 94, kRight, 244, rows, shown);
    if (events.selected) {
      dialog.choice = *events.selected;
      // Takes only the dialog, so the new choice has to be stored first.
      update_target_path(dialog);
    }
  }

  // Save to, the file name or the quality, the subtitles.
  const bool playlist = dialog.playlist.has_value();
  const float column = label_column(b, playlist);
  form_label(b, 266, "Save to", column, true);
  (void)winui::edit_box(rect_at(b, column, 253, 459, 274), dialog.folder, true, false, false);
  // The picker runs on its own and its answer is collected under the same key, so the two calls
  // must share kPickerKey.
  if (push(b, 467, 253, kRight - 467, "...", ButtonKind::normal).clicked) {
    winui::pick_file_async(kPickerKey, {.kind = winui::PickKind::Folder,
                                        .title = std::string(i18n::tr("Save to")),
                                        .start_folder = std::filesystem::path(dialog.folder)});
  }
  // The outer optional says that the picker has answered, the inner one that a folder was chosen.
  // A cancelled picker therefore leaves the typed folder as it was.
  if (const auto picked = winui::take_picked_file(kPickerKey); picked && *picked) dialog.folder = (*picked)->string();
  if (playlist) {
    PlaylistPart& part = *dialog.playlist;
    form_label(b, 297, "Quality", column, true);
    const std::vector<QualityPreset> presets = quality_choices(ffmpeg_ok);
    std::vector<std::string> labels;
    for (const auto& p : presets) labels.push_back(p.label);
    // The presets are built again in each frame from whether ffmpeg is there, so a stored index
    // may lie past the end. An index of 5 with three presets shows the last one, at 2. The list
    // must not be empty, or size() - 1 would wrap around.
    const std::size_t shown = std::min(part.preset, presets.size() - 1);
    const winui::ComboResult r = winui::combo_box(b.text, rect_at(b, column, 284, kRight, 305), labels, shown, true,
                                                  "playlist-quality", b.scale);
    if (r.changed) part.preset = r.selected;
    // The rows above take their icons from this extension, so a new quality shows on them from the
    // next frame.
    part.extension = presets[std::min(part.preset, presets.size() - 1)].ext;
  } else {
    form_label(b, 297, "File name", column, true);
    (void)winui::edit_box(rect_at(b, column, 284, kRight, 305), dialog.file_name, true, false, false);
  }

  const bool audio = has_choice && video::is_audio_choice(dialog.lookup->choices[dialog.choice]);
  const SubtitleItems items = subtitle_items(dialog);
  const bool list_on = !dialog.subtitle_rows.empty() && !audio;
  form_label(b, 328, "Subtitles", column, list_on);
  // While the list is off it shows its first item, but subtitle_choice is left alone. Going to an
  // audio format and back to a video one brings the earlier pick back.
  const std::size_t sub_shown = list_on ? std::min(dialog.subtitle_choice, items.labels.size() - 1) : 0;
  const winui::ComboResult subs = winui::combo_box(b.text, rect_at(b, column, 315, column + 200, 336), items.labels,
                                                   sub_shown, list_on, "video-subs", b.scale);
  if (list_on && subs.changed) dialog.subtitle_choice = subs.selected;
  // Item 0 stands for taking no subtitles.
  const bool subs_on = list_on && dialog.subtitle_choice != 0;
  const bool fits = has_choice && video::can_hold_subtitles(dialog.lookup->choices[dialog.choice]);
  const bool embed_on = subs_on && ffmpeg_ok && fits;
  // The box works on a copy, so it looks unticked while it is disabled. The user's own setting is
  // written back only while the box can be used, and so survives a change to a format that can't
  // hold subtitles.
  bool embed = dialog.embed_subs && embed_on;
  const winui::ControlResponse put = winui::check_box(b.text, b.at_x(column + 212), b.at_y(319), embed,
                                                      "Put them into the video", embed_on, b.at_x(kRight + 5));
  if (embed_on) dialog.embed_subs = embed;
  // The reason is given only when subtitles are chosen but can't be put in. Missing ffmpeg is
  // named before the container, as it rules out every format.
  if (put.hovered && subs_on && !embed_on) {
    const std::string_view why = !ffmpeg_ok ? "This needs ffmpeg" : "Only MP4 and MKV videos can hold subtitles";
    paint::hover_full_text({b.at_x(column + 212), b.at_y(315), b.at_x(kRight), b.at_y(336)},
                           paint::full_text_id({"video-embed"}), i18n::tr(why));
  }

  // Download Now, Later and Cancel.
  const std::string_view typed = ascii::trim(dialog.address);
  // The results belong to the address that was looked up. Once another one is typed they can't be
  // downloaded until it is looked up too; spaces around the address make no difference.
  const bool address_changed = (dialog.lookup || dialog.playlist) && typed != dialog.looked_up_address;
  const bool listing = playlist && dialog.playlist->listing.has_value();
  bool can_download = false;
  if (playlist) {
    // The list must be at rest: while a listing runs, the entries and their number can still
    // change.
    can_download = dialog.playlist->chosen > 0 && !listing && !address_changed && !looking;
  } else if (dialog.lookup) {
    can_download =
        !dialog.lookup->choices.empty() && !ascii::trim(dialog.file_name).empty() && !address_changed && !looking;
  }
  const float widths[] = {button_width(b, "Download Now", 105, 160), button_width(b, "Later", 73, 160),
                          button_width(b, "Cancel", 73, 160)};
  const std::vector<float> lefts = right_aligned_lefts(kRightEdge, widths);
  // Left of the others on their row, so before them in the tab order.
  helpers_button(b, 358, lefts[0], dialog.helper_panel);
  const auto now_button = push(b, lefts[0], 358, widths[0], "Download Now",
                               can_download ? ButtonKind::default_button : ButtonKind::disabled);
  // The tip explains a disabled button, and a changed address goes first because waiting for the
  // list would not help then.
  if (now_button.hovered && (address_changed || listing)) {
    paint::hover_full_text(
        widgets::mirror_rect(rect_at(b, lefts[0], 358, lefts[0] + widths[0], 379)),
        paint::full_text_id({"video-download-now"}),
        i18n::tr(address_changed ? "Look up the new address first" : "Wait for the list, or stop listing"));
  }
  const bool later =
      push(b, lefts[1], 358, widths[1], "Later", can_download ? ButtonKind::normal : ButtonKind::disabled).clicked;
  const bool cancel = push(b, lefts[2], 358, widths[2], "Cancel", ButtonKind::normal).clicked;
  // Enter in the address box belongs to the look-up, so it starts downloads only when that box
  // lacks the focus.
  const bool now = now_button.clicked || (can_download && enter && !address.focused);

  // While the question about many downloads is open, Escape is meant for it and must not close
  // this window as well. Cancel still does.
  const bool asking = playlist && dialog.playlist->confirm_text.has_value();
  if (cancel || (widgets::escape_pressed(in) && !asking)) return VideoPageVerdict::close;
  // A Yes waiting in pending_start is dropped when the download is no longer possible, for example
  // because the address was edited. Otherwise it would fire later, on other results.
  if (!can_download) {
    dialog.pending_start.reset();
    return VideoPageVerdict::keep_open;
  }
  if (!now && !later) {
    // A confirmed question about many downloads starts them as its button asked.
    if (!dialog.pending_start) return VideoPageVerdict::keep_open;
    dialog.start_mode = *dialog.pending_start;
    dialog.pending_start.reset();
    return VideoPageVerdict::download;
  }
  // Nothing starts yet. run_video_page_window shows the question, turns a Yes into pending_start,
  // and the next frame of this body returns the download verdict. confirm_now remembers which of
  // the two buttons asked.
  if (playlist && dialog.playlist->chosen >= kAskFromChosen) {
    dialog.playlist->confirm_text =
        intl::fill_placeholders(i18n::tr("Add {n} downloads to the list? Each video gets its own row."),
                                {{"n", count_text(dialog.playlist->chosen)}});
    dialog.playlist->confirm_now = now;
    return VideoPageVerdict::keep_open;
  }
  dialog.start_mode = now ? StartMode::now : StartMode::later;
  return VideoPageVerdict::download;
}

namespace {

// The clipboard's text for a window opened without a page, read as it opens (off the UI thread):
// nothing while the read runs, "" in the off-screen test mode.
std::optional<std::string> opening_clipboard() {
  // Kept between frames, because the answer may take several of them. It is cleared when the
  // answer comes, so the next window reads the clipboard afresh.
  static window::ClipboardReadRef read;
  if (process::offscreen()) return std::string();
  if (!read) read = window::start_clipboard_read();
  const window::ClipboardAnswer answer = window::clipboard_answer(read);
  if (!answer.done) return std::nullopt;
  read.reset();
  // A clipboard without text counts as an empty address, not as a read still under way.
  return answer.text.value_or("");
}

// The dialog of the slot, made from what opened it once the clipboard has answered; none before.
// A window that opens starts the run's yt-dlp update check.
VideoDialog* dialog_of(app::VideoWindow& slot, app::App& app) {
  // The dialog is made once and later passes return the same one. A null result means the
  // clipboard is still being read, and the caller simply tries again in its next pass.
  if (!slot.dialog) {
    if (!slot.page.empty()) {
      slot.dialog = std::make_shared<VideoDialog>(
          new_video_dialog(slot.folder, slot.page, slot.hand_off, app.settings.video_subs));
    } else {
      // The address on the clipboard now is offered, not one a read for another window left.
      const std::optional<std::string> clip = opening_clipboard();
      if (!clip) return nullptr;
      slot.dialog = std::make_shared<VideoDialog>(blank_video_dialog(slot.folder, *clip, app.settings.video_subs));
    }
    start_ytdlp_update_check(app);
  }
  return slot.dialog.get();
}

// MP4, MKV, MOV and M4V files hold subtitles.
bool holds_subtitles(std::string_view ext) {
  // Asks through a choice with only its extension set, so playlists and single videos follow the
  // same rule.
  return video::can_hold_subtitles(video::FormatChoice{.ext = std::string(ext)});
}

std::string ui_language_code() { return std::string(i18n::catalogue().language_code(i18n::current_language())); }

// Needs a playlist or a look-up with at least one choice, which the body demands before it returns
// the download verdict.
void add_downloads(app::App& app, const VideoDialog& d) {
  const bool start_now = d.start_mode == StartMode::now;
  const ToolsSeen tools = d.tools.value_or(ToolsSeen{});
  // The handed-over request belongs to the page it came with, so it is passed on only while that
  // address still stands in the box. The second test keeps two empty addresses from counting as a
  // match.
  const bool handed = ascii::trim(d.address) == d.handed_address && !d.handed_address.empty();
  const ipc::LaunchRequest hand_off = handed ? d.request : ipc::LaunchRequest{};
  // A folder typed as a relative path is taken from the home folder, never from where the program runs.
  const std::filesystem::path folder = model::absolute_folder_path(d.folder);
  if (d.playlist) {
    const PlaylistPart& part = *d.playlist;
    const std::vector<QualityPreset> presets = quality_choices(tools.ffmpeg);
    // The same limit as in the body's quality list, so the preset used is the one that was shown.
    const QualityPreset& preset = presets[std::min(part.preset, presets.size() - 1)];
    const bool audio = video::is_audio_ext(preset.ext);
    // The entries go together into a folder named after the playlist, not loose among the folder's files.
    app::PlaylistAddRequest request{
        .folder = folder / naming::sanitize_file_name(part.title),
        .extension = preset.ext,
        .selector = preset.selector,
        .subs = audio ? settings::Subs{} : chosen_subs(d, d.embed_subs && tools.ffmpeg && holds_subtitles(preset.ext)),
        .hand_off = hand_off,
        .start_now = start_now};
    // Only ticked entries are added, in the playlist's order.
    for (std::size_t i = 0; i < part.entries.size(); ++i)
      if (part.checked[i]) request.entries.push_back(part.entries[i]);
    (void)app::add_playlist(app, request);
    return;
  }
  const auto& choice = d.lookup->choices[d.choice];
  // An audio choice takes no subtitles; they go into the file only where its container holds them.
  const settings::Subs subs = video::is_audio_choice(choice)
                                  ? settings::Subs{}
                                  : chosen_subs(d, d.embed_subs && tools.ffmpeg && video::can_hold_subtitles(choice));
  (void)app::add_video(app, {.page = std::string(ascii::trim(d.address)),
                             .folder = folder,
                             .file_name = std::string(ascii::trim(d.file_name)),
                             .selector = choice.selector,
                             .subs = subs,
                             .size = choice.size,
                             .hand_off = hand_off,
                             .start_now = start_now});
}

}  // namespace

namespace {

// The install asked for in the last frame started, and a finished one taken in: the tools read
// again, a failure on the error line.
void take_install(app::App& app, VideoDialog& dialog) {
  // Taking the request clears it at once, so one click tries one install, even when none could be
  // started.
  if (const auto kind = std::exchange(dialog.install_requested, std::nullopt)) {
    if (auto slot = start_tool_install(app, *kind, [] { window::wake_ui(); })) {
      dialog.install_slot = std::move(slot);
      dialog.install_kind = kind;
      dialog.error_line.reset();
    }
  }
  if (!dialog.install_slot) return;
  auto answer = dialog.install_slot->take();
  // No answer yet: the slot stays and is asked again in the next pass.
  if (!answer) return;
  // Read before the reset, since both the ffmpeg case and the error text still need to know which
  // tool it was.
  const tools::ToolKind kind = dialog.install_kind.value_or(tools::ToolKind::YtDlp);
  dialog.install_slot.reset();
  dialog.install_kind.reset();
  dialog.tools.reset();
  // The results on show were worked out without ffmpeg, so they are applied again instead of
  // asking the user for a new look-up.
  if (*answer && kind == tools::ToolKind::Ffmpeg) apply_lookup_again(dialog, ui_language_code());
  if (!*answer) {
    dialog.error_line = intl::fill_placeholders(i18n::tr("{what} could not be installed: {error}"),
                                                {{"what", std::string(tools::tool_name(kind))}, {"error", answer->error()}});
  }
}

}  // namespace

// Called once per pass, and does nothing without a slot. Answers are taken in before the dialog is
// drawn, so the frame shows them at once.
void run_video_page_window(app::App& app) {
  if (!app.slots->video_dialog) return;
  VideoDialog* made = dialog_of(*app.slots->video_dialog, app);
  if (!made) return;
  VideoDialog& dialog = *made;
  take_lookup_answer(dialog, ui_language_code());
  take_install(app, dialog);
  // This reference, copied into the callback, keeps the dialog alive when the slot is reset or
  // given another page during the pass.
  const std::shared_ptr<VideoDialog> held = app.slots->video_dialog->dialog;
  const dialog::DialogRequest request =
      dialogs::dialog_request(kId, "Download video from a page", kVideoWidth, kVideoHeight);
  const auto verdict = dialog::show_dialog<VideoPageVerdict>(
      request,
      // A download keeps the window open (an outcome would close it) while its folder is asked
      // about; the body runs in the window's own frame, so it is noted in the state.
      [held](dialog::BodyContext& b) -> std::optional<VideoPageVerdict> {
        const VideoPageVerdict v = video_page_body(b, *held);
        if (v == VideoPageVerdict::download) {
          held->confirmed = true;
          window::repaint_after(std::chrono::milliseconds(0));  // the main window's pass asks about the folder
        }
        // Only close becomes an outcome. keep_open and download both return nothing, which leaves
        // the window open.
        if (v != VideoPageVerdict::close) return std::nullopt;
        return v;
      },
      VideoPageVerdict::close);
  // The question before many downloads: Yes starts them as the button that asked said.
  if (held->playlist && held->playlist->confirm_text) {
    const auto answer =
        dialogs::confirm_window(
            {.title = "Add many downloads", .message = *held->playlist->confirm_text, .no_by_default = false});
    // Until there is an answer the question is shown again in each pass. Any answer removes it,
    // and one other than Yes leaves pending_start empty, so nothing is added.
    if (answer) {
      if (*answer == dialogs::Answer::yes)
        held->pending_start = held->playlist->confirm_now ? StartMode::now : StartMode::later;
      held->playlist->confirm_text.reset();
    }
  }
  if (run_helpers_panel(held->helper_panel)) apply_lookup_again(*held, ui_language_code());
  // A hand-off may have replaced the window's page meanwhile: the verdict is of the dialog drawn.
  const bool current = app.slots->video_dialog && app.slots->video_dialog->dialog == held;
  const std::filesystem::path folder = model::absolute_folder_path(held->folder);
  // Closing also ends a folder question that is still open. The slot is reset only if it still
  // holds the dialog drawn here; a page that took its place keeps its window.
  if (verdict || !current) {
    (void)adddlg::create_folder_slot(held->folder_prompt, adddlg::FolderSlotCommand::close, folder);
    if (current) app.slots->video_dialog.reset();
    return;
  }
  // A folder that is not there is asked about first; declined, the window goes on.
  const std::uint8_t ready = adddlg::create_folder_slot(
      held->folder_prompt,
      std::exchange(held->confirmed, false) ? adddlg::FolderSlotCommand::ask : adddlg::FolderSlotCommand::run, folder);
  // confirmed was taken and cleared above, so the folder is asked about once per confirmation and
  // later passes just carry that question on. Any value but 1 means there is no folder to go on
  // with yet.
  if (ready != 1) return;
  // Slot and window are given up only after the downloads are added. close_dialog is needed
  // because the callback gave no outcome that would have closed the window.
  add_downloads(app, *held);
  app.slots->video_dialog.reset();
  dialog::close_dialog(kId);
}

}  // namespace videodlg
