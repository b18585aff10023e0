/*
 * Draws the tab sheet, the piece strip and the selected tab's table, all from one snapshot of the
 * torrent taken during the call. The tab choice is stored first, then the snapshot is taken and
 * the strip drawn, and a switch on the stored tab builds the rows and hands them to the shared
 * table. Without a snapshot, an empty table with a note stands in for every tab. The window keeps
 * the selected tab and the pending file choice between frames; the rest is rebuilt on each call.
 */
#include "windows/progress/torrent_tabs.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "app/jobs/running_job.h"
#include "texts/number_texts.h"
#include "texts/ui_language.h"
#include "app/torrent/left_out_trackers.h"
#include "app/torrent/torrent_details.h"
#include "app/torrent/torrent_job.h"
#include "app/torrent/torrents_state.h"
#include "i18n/placeholders.h"
#include <imgui.h>

#include "ui/controls/tab_sheet.h"
#include "ui/theme/colour.h"
#include "ui/theme/current_theme.h"
#include "windows/progress/body_paint.h"
#include "windows/progress/connection_table.h"
#include "windows/progress/piece_runs.h"

namespace progress {
namespace {

using theme::Role;

// The order is tied to the case numbers in torrent_tabs: index 1 is "Peers", 4 is "General", and
// "Files" at 0 is handled by the default case. The captions stay in English here and are
// translated later.
constexpr std::string_view kTorrentTabs[] = {"Files", "Peers", "Trackers", "Pieces", "General"};

// The snapshot: from the download's own job, else from the running session without waiting.
std::optional<torrents::TorrentDetails> snapshot(app::App& app, const app::ListEntry& entry) {
  // An entry can have a job that is not a torrent job; torrent() then gives null and the running
  // session is asked instead.
  if (entry.job && entry.job->job)
    if (torrents::TorrentJob* job = entry.job->job->torrent()) return job->details();
  if (!app.torrents || !entry.item.torrent) return std::nullopt;
  // Without a running session there is nothing to show, and the caller draws its note. The session
  // pointer is held in a local for the length of the lookup by hash.
  const torrents::SessionPtr session = app.torrents->running();
  if (!session) return std::nullopt;
  return torrents::torrent_details(*session, entry.item.torrent->hash);
}

std::string pieces_text(std::string_view english, const torrents::TorrentDetails& d) {
  // The pieces are one flag each, so the number held is the count of true flags and the total is
  // the length of the list.
  const auto have = static_cast<std::uint64_t>(std::count(d.pieces.begin(), d.pieces.end(), true));
  // The sentence is translated before it is filled, so a translation may put the three
  // placeholders in another order.
  return intl::fill_placeholders(i18n::tr(english), {{"have", i18n::format_integer(have)},
                                                     {"total", i18n::format_integer(d.pieces.size())},
                                                     {"size", i18n::format_size(d.piece_length)}});
}

void piece_strip(dialog::BodyContext& b, float x, float y, const std::vector<bool>& have) {
  const theme::ThemePalette& palette = theme::current_palette();
  const palette::Colour frame = palette[Role::segments_border];
  // The frame is four one-point lines: the top at 249, the bottom at 263 and the sides at 17 and
  // 529. The runs are painted inside it, from 18 across and from 250 to 262 down.
  fill_points(b, x + 17, y + 249, x + 529, y + 249, frame);
  fill_points(b, x + 17, y + 263, x + 529, y + 263, frame);
  fill_points(b, x + 17, y + 249, x + 17, y + 263, frame);
  fill_points(b, x + 529, y + 249, x + 529, y + 263, frame);
  // A run's first and last are offsets from the strip's inner left edge, both painted, so a run
  // from 0 to 9 covers points 18 to 27.
  for (const PieceRun& run : piece_runs(have)) {
    const theme::Ramp& ramp = run.had ? palette.segments_done : palette.segments_missing;
    // The 13 rows between the frame lines each take their own ramp colour, which shades the strip
    // from top to bottom. Both ramps need at least 13 entries.
    for (int r = 0; r < 13; ++r)
      fill_points(b, x + 18 + float(run.first), y + 250 + float(r), x + 18 + float(run.last), y + 250 + float(r), ramp[r]);
  }
}

// A 1-point rounded filled square in points of the body, mirrored in a right-to-left UI.
void cell(dialog::BodyContext& b, float x, float y, float side, palette::Colour colour) {
  const widgets::RectF r = widgets::mirror_rect({b.at_x(x), b.at_y(y), b.at_x(x + side), b.at_y(y + side)});
  b.painter.list->AddRectFilled({r.min_x, r.min_y}, {r.max_x, r.max_y}, palette::straight_rgba(colour), b.pt(1));
}

// The legend at the header's end, built from right to left ("Missing", "Some", "Have"), and the
// map of at most 923 cells, 71 a row.
void piece_legend_and_map(dialog::BodyContext& b, const std::vector<bool>& have) {
  const theme::ThemePalette& palette = theme::current_palette();
  const struct {
    std::string_view label;
    Role colour;
  } legend[] = {{"Missing", Role::pieces_missing}, {"Some", Role::pieces_partial}, {"Have", Role::pieces_have}};
  // This is the right edge for the next label and moves left after each one. With a label 40
  // points wide, the text starts at 465, its swatch at 455, and the next label ends at 441.
  float end = 505;
  for (const auto& l : legend) {
    const std::string_view text = i18n::tr(l.label);
    // The measured width is divided by the scale because the positions here are in points, which
    // at_x turns into screen positions.
    const float width = b.text.width(text) / b.scale;
    b.text.paint(b.painter.list, b.at_x(end - width), b.at_y(290), text, palette[Role::text], b.right_to_left);
    const float swatch = end - width - 10;
    cell(b, swatch, 282, 7, palette[l.colour]);
    end = swatch - 14;
  }
  const std::vector<CellState> cells = piece_cells(have);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const Role colour = cells[i] == CellState::had       ? Role::pieces_have
                        : cells[i] == CellState::partial ? Role::pieces_partial
                                                         : Role::pieces_missing;
    // Cells are 6 points wide at a pitch of 7, leaving a gap of one point. Cell 72 is in column 1
    // of row 1, so it is drawn at 29 across and 309 down.
    cell(b, 22 + 7 * float(i % 71), 302 + 7 * float(i / 71), 6, palette[colour]);
  }
}

// Needs an item whose torrent record is set, as it is read without a check. With `empty` true, the
// snapshot has neither files nor pieces, so the downloaded count comes from the stored item and
// the peers cell stays blank.
std::vector<Row> general_rows(bool keep_sharing, const store::Item& item, const torrents::TorrentDetails& d,
                              bool empty) {
  const store::TorrentSpec& t = *item.torrent;
  const std::uint64_t downloaded = empty ? item.downloaded : d.status.downloaded;
  // Nothing downloaded gives a ratio of 0 rather than a division by zero. 1500 bytes sent against
  // 1000 downloaded gives 1.5, shown with two decimals.
  const double ratio = downloaded == 0 ? 0 : static_cast<double>(t.uploaded) / static_cast<double>(downloaded);
  const std::string peers =
      empty ? std::string()
            : intl::fill_placeholders(i18n::tr("{live} connected, {known} known"),
                                      {{"live", i18n::format_integer(d.status.peers)},
                                       {"known", i18n::format_integer(d.status.peers_seen)}});
  const auto row = [](std::string_view label, std::string value) { return Row{std::string(i18n::tr(label)), std::move(value)}; };
  // The folder is isolated as left-to-right text so that its separators keep their places in a
  // right-to-left line.
  return {row("Info hash", t.hash),
          row("Pieces", pieces_text("{have} of {total} ({size} each)", d)),
          row("Peers", peers),
          row("Sent", i18n::format_size(t.uploaded)),
          row("Share ratio", i18n::format_decimal(ratio, 2)),
          row("Shared for", i18n::format_duration(static_cast<double>(t.seeded_secs))),
          row("Saved in", intl::isolate_ltr(t.folder.string())),
          row("Sharing", std::string(i18n::tr(keep_sharing ? "Goes on after the download finishes"
                                                                   : "Stops when the download finishes")))};
}

}  // namespace

void torrent_tabs(dialog::BodyContext& b, app::App& app, app::ProgressWindow& w, const app::ListEntry& entry) {
  std::vector<winui::DesignedTab> designed;
  float tx = 2;
  for (const auto caption : kTorrentTabs) {
    // The width is that of the English caption, rounded up to whole points, plus 16. A caption
    // 30.2 points wide gives a tab of 47, and the next tab starts 2 points after its end.
    const float width = std::ceil(b.text.width(caption) / b.scale) + 16;
    designed.push_back({std::string(caption), tx - 2, tx + width + 2, tx, tx + width});
    tx += width + 2;
  }
  const std::size_t selected = std::min<std::size_t>(w.torrent_tab, 4);
  // A click is stored before the switch below reads the tab, so the new tab's table is drawn in
  // the same frame.
  if (const auto chosen = winui::tab_sheet(b.at_x(14), {b.at_x(14), b.at_y(226), b.at_x(14 + 521), b.at_y(226 + 180)},
                                           designed, selected, i18n::catalogue(), i18n::current_language()))
    w.torrent_tab = static_cast<std::uint8_t>(*chosen);

  const std::optional<torrents::TorrentDetails> details = snapshot(app, entry);
  // The strip belongs to every tab, so it is drawn before the check for details, with an empty
  // piece list when there are none.
  piece_strip(b, 0, 0, details ? details->pieces : std::vector<bool>{});
  if (!details) {
    const TableColumn none[] = {{25, ""}};
    (void)connection_table(b, 0, 0, "t-none", entry.item.id, none, {}, {}, false, std::nullopt, 6);
    b.text.paint(b.painter.list, b.at_x(25), b.at_y(312), i18n::tr("Shown while the torrent is downloading."),
                 theme::current_palette()[Role::text], b.right_to_left);
    return;
  }
  const torrents::TorrentDetails& d = *details;
  const auto caption = [](std::string_view english) { return std::string(i18n::tr(english)); };
  // Each case passes its own table name along with the entry's id, so the tables are told apart by
  // tab and by download.
  switch (w.torrent_tab) {
    case 1: {
      std::vector<PartEntry> peers;
      // A peer that has not given a client name gets an empty cell.
      for (const auto& p : d.peers) peers.push_back({p.address, p.client.value_or(""), p.received, p.sent});
      const auto rows = part_rows(peers);
      const TableColumn cols[] = {{25, caption("Address")}, {190, caption("Client")}, {340, caption("Received")}, {425, caption("Sent")}};
      const float seps[] = {185, 335, 420};
      (void)connection_table(b, 0, 0, "t-peers", entry.item.id, cols, seps, rows, false, std::nullopt, 6);
      break;
    }
    case 2: {
      // The stored record's left-out trackers are passed along with the session's own, so the
      // lines are made from both lists.
      const auto rows = text_rows(torrents::tracker_lines(d.trackers, entry.item.torrent->left_out));
      const TableColumn cols[] = {{25, caption("Tracker")}};
      (void)connection_table(b, 0, 0, "t-trackers", entry.item.id, cols, {}, rows, false, std::nullopt, 6);
      break;
    }
    case 3: {
      const TableColumn cols[] = {{25, pieces_text("{have} of {total} pieces ({size} each)", d)}};
      (void)connection_table(b, 0, 0, "t-pieces", entry.item.id, cols, {}, {}, false, std::nullopt, 6);
      piece_legend_and_map(b, d.pieces);
      break;
    }
    case 4: {
      // No files and no pieces together mark a snapshot that holds no content yet, and
      // general_rows then falls back to the stored item.
      const auto rows = general_rows(app.settings.torrent_keep_sharing, entry.item, d, d.files.empty() && d.pieces.empty());
      const TableColumn cols[] = {{25, caption("Property")}, {130, caption("Value")}};
      const float seps[] = {125};
      (void)connection_table(b, 0, 0, "t-general", entry.item.id, cols, seps, rows, false, std::nullopt, 6);
      break;
    }
    default: {
      std::vector<FileEntry> files;
      for (const auto& f : d.files) files.push_back({f.path, f.length, f.done, f.chosen});
      const auto rows = file_rows(files);
      // The table takes a span of bool, which std::vector<bool> cannot give because it packs its
      // flags. The extra element keeps the array from having length zero when there are no files.
      std::unique_ptr<bool[]> checks(new bool[d.files.size() + 1]);
      for (std::size_t i = 0; i < d.files.size(); ++i) checks[i] = d.files[i].chosen;
      const TableColumn cols[] = {{25, caption("File")}, {335, caption("Size")}, {430, caption("Done")}};
      const float seps[] = {330, 425};
      const TableToggle t = connection_table(b, 0, 0, "t-files", entry.item.id, cols, seps, rows, true,
                                             std::span<const bool>(checks.get(), d.files.size()), 6);
      // Rows were built in the order of d.files, so the row number is also the file's index. The
      // check guards the array access against a row outside the list.
      if (t.toggled && t.row < d.files.size()) {
        checks[t.row] = !checks[t.row];
        app::ProgressWindow::FileChoice choice;
        bool all = true;
        // The choice is rebuilt from all the ticks, not just the changed one. With files of 10, 20
        // and 30 bytes, unticking the second leaves two files, a size of 40 and `all` false.
        for (std::size_t i = 0; i < d.files.size(); ++i) {
          if (!checks[i]) {
            all = false;
            continue;
          }
          // The choice stores the file's own number from the snapshot, not its row.
          choice.files.push_back(d.files[i].number);
          choice.size += d.files[i].length;
        }
        choice.all = all;
        // The last chosen file cannot be unchosen.
        if (!choice.files.empty()) w.file_choice = std::move(choice);
      }
      break;
    }
  }
}

}  // namespace progress
