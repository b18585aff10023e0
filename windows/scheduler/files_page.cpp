/*
 * Draws one page of the dialog from the selected queue's form and its file list, and applies the
 * user's changes to the scheduler state. The number box comes first, then the header, the rows and
 * the three buttons. Header and rows share one set of fitted columns so that they line up. The row
 * list reports a new selection before the buttons are built, so their enabled states follow a
 * click in the same frame. Moves and removals come last, after the rows have been drawn from the
 * earlier order.
 */
#include "windows/scheduler/files_page.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/list/row_texts.h"
#include "i18n/placeholders.h"
#include "texts/ui_language.h"
#include "ui/controls/icon_button.h"
#include "ui/controls/number_box.h"
#include "ui/icons/row_icons.h"
#include "ui/layout/header_columns.h"
#include "ui/paint/full_text.h"
#include "ui/paint/primitives.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/mirror.h"
#include "windows/dialogs/body_parts.h"
#include "windows/scheduler/row_list.h"

namespace scheduler {
namespace {

struct Column {
  const char* caption;
  float from, to;
};
// Each column starts where the one before it ends. fitted_columns relies on this, since it works
// with right edges alone and takes each left edge from the previous column.
constexpr Column kColumns[] = {{"File Name", 230, 421}, {"Size", 421, 488}, {"Status", 488, 540}, {"Time left", 540, 607}};

// The columns as laid out, one whose translated caption would be cut widened by what the file
// names' column has to spare.
std::vector<Column> fitted_columns(dialog::BodyContext& b) {
  std::vector<float> edges, needs;
  for (const Column& c : kColumns) {
    edges.push_back(c.to);
    // The caption is painted 6 points after the column's left edge and must stop 3 points before
    // its right edge, so a column needs its text width plus 9.
    needs.push_back(std::ceil(b.text.width(i18n::tr(c.caption)) / b.scale) + 6 + 3);
  }
  const std::vector<float> fitted = winui::widened_edges(kColumns[0].from, edges, needs, 0);
  std::vector<Column> out;
  for (std::size_t c = 0; c < fitted.size(); ++c)
    out.push_back({kColumns[c].caption, c == 0 ? kColumns[0].from : fitted[c - 1], fitted[c]});
  return out;
}

// The sentence around the files-at-once box, the box where "{files}" stands.
void files_at_once(dialog::BodyContext& b, scheduler::QueueForm& form) {
  const std::string sentence(i18n::tr("Download {files} files at the same time"));
  const std::size_t at = sentence.find("{files}");
  // If a translation lacks the placeholder, the whole sentence goes before the box and nothing
  // after it, so the box is still drawn.
  const std::string before = sentence.substr(0, at == std::string::npos ? sentence.size() : at);
  // 7 is the length of "{files}".
  const std::string after = at == std::string::npos ? std::string() : sentence.substr(at + 7);
  const float before_w = b.text.width(before) / b.scale;
  dialogs::paint_line(b, 242, 66, before);
  // The box follows the measured text, so its place changes with the language. A first part 60
  // points wide puts the box at 304, and the rest of the sentence starts at 347.
  const float box = 242 + before_w + 2;
  (void)winui::spin_box({b.at_x(box), b.at_y(50), b.at_x(box + 39), b.at_y(73)}, form.files_text, 1, 99, true,
                        "files-at-once");
  // Names the control made just before it, so it has to stay directly after the number box.
  dialogs::name_last_control(i18n::tr("Files at the same time"));
  dialogs::paint_line(b, box + 39 + 4, 66, after);
}

}  // namespace

void files_page(dialog::BodyContext& b, app::SchedulerState& state, const app::App& app, std::size_t& first_visible) {
  const auto& colours = theme::current_palette();
  files_at_once(b, state.forms[state.selected_row]);
  // The whole area is filled with the frame colour first; the header is then painted one point
  // inside, which leaves the frame visible at the left and top.
  paint::fill_rect_snapped(b.painter, widgets::mirror_rect({b.at_x(229), b.at_y(82), b.at_x(625), b.at_y(416)}),
                           colours[theme::Role::list_frame]);
  paint::fill_rect_snapped(b.painter, widgets::mirror_rect({b.at_x(230), b.at_y(83), b.at_x(625), b.at_y(107)}),
                           colours[theme::Role::header]);
  const std::vector<Column> columns = fitted_columns(b);
  for (const Column& c : columns) {
    const std::string_view caption = i18n::tr(c.caption);
    const paint::Label label = paint::label_elided(b.painter, b.text, b.at_x(c.from + 6), b.at_y(99), caption,
                                                   colours[theme::Role::text], b.at_x(c.to - 3), b.right_to_left);
    // Records the full caption together with the text as painted, which may have been shortened.
    dialogs::record_text(label.rect, caption, false, label.text);
    paint::fill_rect_snapped(b.painter, widgets::mirror_rect({b.at_x(c.to), b.at_y(83), b.at_x(c.to + 1), b.at_y(107)}),
                             colours[theme::Role::header_sep]);
  }

  // The ids, texts and nodes run in parallel: row r means the same download in all three, and the
  // paint callback and the buttons depend on that.
  const std::vector<std::uint64_t> shown = app::shown_queue_files(state, app);
  std::vector<app::RowTexts> texts;
  std::vector<RowNode> nodes;
  for (const auto id : shown) {
    const app::ListEntry* entry = app::find_entry(app, id);
    app::RowFacts facts;
    facts.queued = true;
    // Only a download with a job has a speed to pass on; the other rows are made from the stored
    // item alone.
    if (entry->job) facts.job = app::RowJob{.speed = entry->job->speed};
    texts.push_back(app::row_texts(entry->item, facts));
    const app::RowTexts& t = texts.back();
    // Joins the cells that have text with commas, so an empty size or status leaves no stray
    // separator: a name and a status alone give "name, status".
    std::string value;
    for (const std::string* cell : {&t.file_name, &t.size, &t.status})
      if (!cell->empty()) value += (value.empty() ? "" : ", ") + *cell;
    // A file name reads left to right in a line of either direction, its extension at its end,
    // as the download list shows it.
    nodes.push_back({t.file_name, value, intl::isolate_ltr(t.file_name)});
  }
  const auto out = row_list(b, "sched-files", 229, 106, 625, 416, 17, nodes, state.file_selection, first_visible,
                            [&](const RowPaint& at) {
                              const std::size_t r = at.row;
                              const float top = at.top;
                              const app::RowTexts& t = texts[r];
                              // The selection's text colour is used only while the list has the
                              // focus; a selected row without it keeps the normal text colour.
                              const auto colour = colours[at.selected && at.focused ? theme::Role::selection_text : theme::Role::text];
                              icons::paint_row_icon(b.painter, icons::SmallFileType{t.extension}, b.at_x(234), top);
                              const std::string* cells[] = {&nodes[r].shown, &t.size, &t.status, &t.time_left};
                              for (std::size_t c = 0; c < 4; ++c) {
                                // The first column starts its text 24 points in to leave room for
                                // the icon at 234; the others use the same 6 points as the header
                                // captions.
                                const float x = columns[c].from + (c == 0 ? 24 : 6);
                                // A cut cell shows its whole text while the pointer rests on it.
                                (void)paint::label_with_tip(b.painter, b.text, b.at_x(x), top + b.pt(13), *cells[c], colour,
                                                            std::min(b.at_x(columns[c].to - 3), at.text_right),
                                                            paint::full_text_id({"sched-cell", std::to_string(r), std::to_string(c)}));
                              }
                            },
                            i18n::tr("Files in the queue"));
  // A frame without a new choice leaves the earlier selection in place.
  if (out.chosen) state.file_selection = out.chosen;
  const std::optional<std::size_t> s = state.file_selection;
  // The stored selection can be empty or lie past the end of a list that has become shorter, so it
  // is checked before anything uses it.
  const bool real = s && *s < shown.size();
  struct IconButton {
    float x;
    const char* name;
    const char* icon;
    const char* fallback;
    bool enabled;
  };
  // The ends of the list limit the moves: with three files, row 2 cannot go down and row 0 cannot
  // go up. A single file can only be removed.
  const IconButton buttons[] = {{233, "Move down", "misc-down", "arrow_down", real && *s + 1 < shown.size()},
                                {263, "Move up", "misc-up", "arrow_up", real && *s > 0},
                                {290, "Remove from the queue", "misc-remove", "cross", real}};
  for (const IconButton& button : buttons) {
    const auto r = winui::icon_button(widgets::mirror_rect({b.at_x(button.x), b.at_y(427), b.at_x(button.x + 19), b.at_y(448)}),
                                      button.fallback, button.enabled, button.name);
    icons::paint_row_icon(b.painter, icons::Themed{button.icon, button.fallback}, b.at_x(button.x + 2), b.at_y(429));
    if (!button.enabled) {
      const palette::Colour w = colours[theme::Role::window];
      // The window colour's channels are scaled by the same 170/255 as its alpha, so a channel of
      // 255 becomes 170. Painted over the icon, this fades it by about two thirds.
      const auto scaled = [](std::uint8_t c) { return static_cast<std::uint8_t>(c * 170 / 255); };
      const palette::Colour faded = palette::Colour::rgba(scaled(w.r()), scaled(w.g()), scaled(w.b()), 170);
      paint::fill_rect_snapped(b.painter, widgets::mirror_rect({b.at_x(button.x + 2), b.at_y(429), b.at_x(button.x + 18), b.at_y(445)}), faded);
    }
    // An enabled button implies a valid selection, so the dereferences of s below depend on this
    // check.
    if (!r.clicked || !button.enabled) continue;
    // The buttons are told apart by their x position, so moving one in the table above means
    // changing the number here too.
    if (button.x == 233) app::move_queue_file(state, app, *s, 1);
    else if (button.x == 263) app::move_queue_file(state, app, *s, -1);
    else app::remove_queue_file(state, app, *s);
  }
  // The Delete key does the same as the remove button and needs the same valid selection.
  if (out.delete_key && real) app::remove_queue_file(state, app, *s);
}

}  // namespace scheduler
