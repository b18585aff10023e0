/*
 * Draws a torrent's file table frame by frame and passes changed check marks on to the download.
 * run_torrent_files_window works on the App's torrent_files slot and does nothing while it is
 * empty. It shows the dialog, whose body edits the slot's entries in place and hands back a
 * choice, which the dialog callback parks in `pending`. Back outside the dialog, the run function
 * takes `pending` out, applies it and only then empties the slot if the window closed. The scroll
 * position lives apart from the slot, in the UI state.
 */
#include "windows/torrent/torrent_files_window.h"
#include "app/slots/window_slots.h"

#include <imgui.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "app/torrent/torrent_file_choice.h"
#include "texts/ui_language.h"
#include "store/launch.h"
#include "ui/controls/button.h"
#include "ui/controls/check_box.h"
#include "ui/controls/context_menus.h"
#include "ui/controls/scroll_bar.h"
#include "ui/paint/full_text.h"
#include "ui/text/caption.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/keyboard.h"
#include "ui/widgets/mirror.h"
#include "ui/widgets/ui_state.h"
#include "windows/dialogs/dialog_request.h"
#include "windows/progress/torrent_tab_rows.h"
#include "windows/torrent/file_choice_rules.h"

namespace torrentfiles {
namespace {

using theme::Role;

constexpr float kFilesWidth = 548, kFilesHeight = 430;
// The table: its frame, the header's baseline, the rows' band and height, the columns.
constexpr float kLeft = 17, kRight = 530, kHeaderBaseline = 53, kRowsTop = 62, kRowsBottom = 315, kRowHeight = 17;
constexpr float kSizeColumn = 330, kDoneColumn = 425, kNameX = 42;
// Fifteen rows of 17 take 255, so a full table runs from 62 to 317, which is the frame's lower
// edge (kRowsBottom + 2). A change of the row height or the band has to keep these in step.
constexpr std::size_t kShownRows = 15;

palette::Colour colour(Role role) { return theme::current_palette()[role]; }

// The prefix fills exactly 12 bytes and the number the 8 after them; the rest stays zero. The key
// comes from the entry's number and not from its place on screen, so a box keeps its identity
// while the table scrolls.
winui::RowKey row_key(std::uint64_t number) {
  winui::RowKey key{};
  std::memcpy(key.data(), "torrent-file", 12);
  std::memcpy(key.data() + 12, &number, sizeof number);
  return key;
}

// A text of a cell, cut at the cell's end with its whole text as tooltip.
void cell(dialog::BodyContext& b, float x, float baseline, std::string_view text, float right, std::uint64_t row,
          std::string_view column) {
  (void)paint::label_with_tip(b.painter, b.text, b.at_x(x), b.at_y(baseline), text, colour(Role::text), b.at_x(right),
                              paint::full_text_id({"torrent-files", column, std::to_string(row)}));
}

// The first row shown, kept in the window's UI state.
widgets::WidgetId scroll_key() { return widgets::state_id("torrent-files", "first-row"); }

// Draws the table; true when a row's box was flipped this frame (the rules already applied).
bool file_table(dialog::BodyContext& b, torrents::TorrentFilesDialog& dialog) {
  const widgets::RectF frame{b.at_x(kLeft), b.at_y(kRowsTop - 18), b.at_x(kRight), b.at_y(kRowsBottom + 2)};
  paint::fill_rect_snapped(b.painter, widgets::mirror_rect(frame), colour(Role::list));
  const palette::Colour edge = colour(Role::list_frame);
  // The right and bottom lines are drawn one point inside the frame's far edges, so that they fall
  // on the filled area.
  const float right = frame.max_x - b.pt(1), bottom = frame.max_y - b.pt(1);
  paint::draw_line(b.painter, frame.min_x, frame.min_y, right, frame.min_y, edge);
  paint::draw_line(b.painter, frame.min_x, bottom, right, bottom, edge);
  paint::draw_line(b.painter, frame.min_x, frame.min_y, frame.min_x, bottom, edge);
  paint::draw_line(b.painter, right, frame.min_y, right, bottom, edge);
  const widgets::RectF header{frame.min_x + b.pt(1), frame.min_y + b.pt(1), frame.max_x - b.pt(1), b.at_y(kRowsTop - 1)};
  paint::fill_rect_snapped(b.painter, widgets::mirror_rect(header), colour(Role::header));
  for (const float column : {kSizeColumn, kDoneColumn})
    paint::draw_line(b.painter, b.at_x(column), header.min_y, b.at_x(column), header.max_y, colour(Role::header_sep));
  paint::draw_line(b.painter, header.min_x, header.max_y, header.max_x, header.max_y, colour(Role::header_line));
  cell(b, 25, kHeaderBaseline, i18n::tr("File"), kSizeColumn - 4, 0, "header-file");
  cell(b, 335, kHeaderBaseline, i18n::tr("Size"), kDoneColumn - 4, 0, "header-size");
  cell(b, 430, kHeaderBaseline, i18n::tr("Done"), kRight - 4, 0, "header-done");

  const std::size_t count = dialog.entries.size();
  const bool scrolls = count > kShownRows;
  // The key holds no download id, so a position saved for a long list can meet a shorter one. The
  // clamp brings it back into range: with 20 files the last possible first row is 5, with 15 or
  // fewer it is 0.
  float first = std::clamp(widgets::ui_state().get_or<float>(scroll_key(), 0.0f), 0.0f,
                           static_cast<float>(scrolls ? count - kShownRows : 0));
  // The bar takes its width from the last column, so the Done texts and the readable row end
  // before it.
  const float rows_right = scrolls ? kRight - 1 - winui::kScrollBarThickness : kRight - 1;
  if (scrolls) {
    const widgets::RectF bar{b.at_x(rows_right), b.at_y(kRowsTop), b.at_x(kRight - 1), b.at_y(kRowsBottom)};
    (void)winui::scroll_bar(widgets::state_id("torrent-files", "bar"), bar, true, static_cast<float>(count),
                            static_cast<float>(kShownRows), 1, first, b.scale);
    const widgets::RectF rows{b.at_x(kLeft), b.at_y(kRowsTop), b.at_x(rows_right), b.at_y(kRowsBottom)};
    // The mouse position is a real screen position, so the band has to be mirrored before the test
    // in a right-to-left language.
    if (ImGui::IsMouseHoveringRect(ImVec2(widgets::mirror_rect(rows).min_x, rows.min_y),
                                   ImVec2(widgets::mirror_rect(rows).max_x, rows.max_y))) {
      // One wheel step moves three rows; a turn upwards is positive and so lowers the first row.
      first -= ImGui::GetIO().MouseWheel * 3;
    }
    // Rounded so that the table starts on a whole row, then clamped again because the bar and the
    // wheel may have moved it: with 20 files, first row 4 and one step down, 7 becomes 5. The
    // subtraction cannot wrap here, as count is above kShownRows.
    first = std::clamp(std::round(first), 0.0f, static_cast<float>(count - kShownRows));
  }
  widgets::ui_state().set<float>(scroll_key(), first);

  std::vector<progress::FileEntry> shown;
  shown.reserve(count);
  // Filled in the order of the entries, since the loop below uses one index for both lists. The
  // texts are made before the boxes are handled, so a flip reaches them in the next frame.
  for (const auto& e : dialog.entries) shown.push_back({.name = e.path, .size = e.length, .downloaded = e.done, .selected = e.chosen});
  const std::vector<progress::Row> texts = progress::file_rows(shown);

  bool flipped = false;
  const auto top = static_cast<std::size_t>(first);
  for (std::size_t i = top; i < count && i < top + kShownRows; ++i) {
    const float row_top = kRowsTop + kRowHeight * static_cast<float>(i - top);
    const float baseline = row_top + 13;
    bool chosen = dialog.entries[i].chosen;
    // `chosen` is a copy for drawing; the entry itself changes through toggle_entry, which gets
    // the whole list.
    if (winui::row_check(b.painter, b.at_x(24), b.at_y(row_top + 2), chosen, dialog.entries[i].path,
                         row_key(dialog.entries[i].number))) {
      toggle_entry(dialog.entries, i);
      flipped = true;
    }
    cell(b, kNameX, baseline, texts[i][0], kSizeColumn - 4, i, "file");
    cell(b, 335, baseline, texts[i][1], kDoneColumn - 4, i, "size");
    cell(b, 430, baseline, texts[i][2], rows_right - 4, i, "done");
    // The row reads as one text: its file, size and state.
    (void)winui::readable_text(widgets::mirror_rect({b.at_x(kNameX), b.at_y(row_top), b.at_x(rows_right), b.at_y(row_top + kRowHeight)}),
                               "torrent-file-row-" + std::to_string(dialog.entries[i].number),
                               texts[i][0] + "\t" + texts[i][1] + "\t" + texts[i][2]);
  }

  // A double click on a row of a finished download opens its file.
  const ImVec2 mouse = ImGui::GetIO().MousePos;
  // The band starts at the name column, so two quick clicks on a check box do not open the file.
  const widgets::RectF open_band = widgets::mirror_rect({b.at_x(kNameX), b.at_y(kRowsTop), b.at_x(511), b.at_y(kRowsBottom)});
  if (dialog.complete && ImGui::IsMouseDoubleClicked(0) && mouse.x >= open_band.min_x && mouse.x < open_band.max_x &&
      mouse.y >= open_band.min_y && mouse.y < open_band.max_y) {
    // The height inside the band gives the row: 40 units below its top is 40 / 17, cut to 2, so
    // the third row shown.
    const auto row = top + static_cast<std::size_t>((mouse.y - open_band.min_y) / b.pt(kRowHeight));
    // A list shorter than the band leaves empty space under its last row, and a double click there
    // must not index past the entries.
    if (row < count) launch::open_path_with_system(dialog.folder / dialog.entries[row].path);
  }
  return flipped;
}

}  // namespace

bool files_dialog_body(dialog::BodyContext& b, torrents::TorrentFilesDialog& dialog,
                       std::optional<torrents::FileChoice>& out) {
  widgets::MirrorScope span(b.x, b.at_x(kFilesWidth), b.right_to_left);
  const paint::Label heading = paint::label_elided(b.painter, b.text, b.at_x(18), b.at_y(24), dialog.heading,
                                                   colour(Role::text), b.at_x(528), b.right_to_left);
  (void)winui::copyable_text({heading.rect.left, heading.rect.top, heading.rect.right, heading.rect.bottom},
                             "torrent-files-heading", dialog.heading, heading.cut);

  // Worked out anew from the entries in each frame, so the box follows the single rows without a
  // state of its own.
  bool all = all_chosen(dialog.entries);
  const bool box_changed = winui::check_box(b.text, b.at_x(20), b.at_y(327), all, "Select all").clicked;
  // Done before the table is drawn, so the rows show the new marks in this same frame.
  if (box_changed) select_all(dialog.entries, all);
  const bool flipped = file_table(b, dialog);

  // Open needs a single target, so it is enabled for a finished torrent of exactly one file. The
  // same flag guards the click below, which keeps front() off an empty list.
  const bool one_file = dialog.complete && dialog.entries.size() == 1;
  const auto open = winui::button(b.text, {b.at_x(18), b.at_y(407), b.at_x(93), b.at_y(429)}, i18n::tr("Open"),
                                  one_file ? winui::ButtonKind::normal : winui::ButtonKind::disabled, b.scale);
  // "Open folder" ends at x + 455; a longer translated caption widens it to the left.
  const std::string_view open_folder = i18n::tr("Open folder");
  // A caption that comes out at 100 gives a button from 355 to 455. At the upper limit of 160 it
  // starts at 295, still clear of Open, which ends at 93.
  const float folder_width =
      std::clamp(text::caption_width_ceil(b.text.width(open_folder), b.pt(75)), b.pt(75), b.pt(160));
  const auto folder = winui::button(b.text, {b.at_x(455) - folder_width, b.at_y(407), b.at_x(455), b.at_y(429)},
                                    open_folder, winui::ButtonKind::normal, b.scale);
  const auto close = winui::button(b.text, {b.at_x(458), b.at_y(407), b.at_x(530), b.at_y(429)}, i18n::tr("Close"),
                                   winui::ButtonKind::normal, b.scale);
  if (open.clicked && one_file) launch::open_path_with_system(dialog.folder / dialog.entries.front().path);
  if (folder.clicked) launch::open_path_with_system(dialog.folder);

  if (close.clicked || widgets::escape_pressed(widgets::current_input())) return true;
  // Set after a change only, so a frame without one leaves the caller's pending choice alone.
  if (box_changed || flipped) out = choice_of(dialog.entries);
  return false;
}

FilesOutcome open_torrent_files_window(app::App& app) {
  if (!app.slots->torrent_files) return FilesOutcome::closed;
  const std::string id = "torrent-files-" + std::to_string(app.slots->torrent_files->download_id);
  const dialog::DialogRequest request = dialogs::dialog_request(id, "Torrent files", kFilesWidth, kFilesHeight);
  // The body runs in the dialog window's frame: it reads the state from the App while it is open.
  app::App* owner = &app;
  const std::uint64_t download = app.slots->torrent_files->download_id;
  // The answer's value is not read: the body gives true or nothing, so having an answer at all
  // means the window closed.
  const auto answer = dialog::show_dialog<bool>(
      request,
      [owner, download](dialog::BodyContext& b) -> std::optional<bool> {
        // The slot is looked up again in each run of the body. If it is empty or holds another
        // download by then, nothing is drawn and no entry of the wrong torrent is touched.
        if (!owner->slots->torrent_files || owner->slots->torrent_files->download_id != download) return std::nullopt;
        std::optional<torrents::FileChoice> out;
        if (files_dialog_body(b, *owner->slots->torrent_files, out)) return true;
        if (out) owner->slots->torrent_files->pending = std::move(out);
        return std::nullopt;
      },
      true);
  return answer ? FilesOutcome::closed : FilesOutcome::open;
}

void run_torrent_files_window(app::App& app) {
  if (!app.slots->torrent_files) return;
  const FilesOutcome outcome = open_torrent_files_window(app);
  // A choice made before the window closed is applied all the same.
  if (app.slots->torrent_files && app.slots->torrent_files->pending) {
    // Copied before the reset, which destroys the stored value; the reset keeps the next frame
    // from applying the same choice again.
    const torrents::FileChoice choice = *app.slots->torrent_files->pending;
    app.slots->torrent_files->pending.reset();
    app::apply_torrent_file_choice(app, app.slots->torrent_files->download_id, choice);
  }
  // Comes last, because applying the choice still reads the download's id from the slot.
  if (outcome == FilesOutcome::closed) app.slots->torrent_files.reset();
}

}  // namespace torrentfiles
