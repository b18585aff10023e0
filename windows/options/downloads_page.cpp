// The page of default download settings: which dialogs a download started by hand shows, the
// queue selection panels, resuming past a changed modification time, what a duplicate link does
// and the User-Agent of downloads added by hand. Two rows stand with their Edit buttons disabled.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "texts/ui_language.h"
#include "ui/controls/check_box.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/edit_box.h"
#include "ui/paint/primitives.h"
#include "ui/theme/current_theme.h"
#include "windows/dialogs/body_parts.h"
#include "windows/options/option_page_bodies.h"
#include "windows/optparts/page_parts.h"

namespace options {
namespace {

// The index of an answer is what `duplicate_action` stores. Reordering these lines or inserting
// one in the middle would change the meaning of values already saved; a new answer belongs at the
// end.
constexpr std::array<std::string_view, 4> kDuplicateAnswers{
    "Show a dialog and ask what to do.",
    "Add the duplicate with a numbered file name",
    "Add the duplicate and overwrite the existing file",
    "If existing file is complete, show download complete dialog; otherwise resume it.",
};

// A disabled row: its caption ending `gap` before the Edit button at `button_left`.
void disabled_edit_row(dialog::BodyContext& b, float button_left, float gap, float top, std::string_view english) {
  const std::string_view shown = i18n::tr(english);
  const float right = button_left - gap;
  // With the button at 319 and a gap of 13 the caption ends at 306, so one 200 points wide starts
  // at 106. A caption wider than 300 is held at 6 and runs on towards the button instead of
  // leaving the page on the left.
  const float left = std::max(6.0f, right - b.text.width(shown) / b.scale);
  b.text.paint(b.painter.list, b.at_x(left), b.at_y(top + 15), shown, theme::current_palette()[theme::Role::text_disabled],
               b.right_to_left);
  (void)dialogs::dialog_button(b, button_left, top, 392 - button_left, "Edit...", winui::ButtonKind::disabled);
}

}  // namespace

// Controls edit the working settings directly while they are drawn, from top to bottom; nothing is
// gathered or applied at the end.
void downloads_page(PageContext& page) {
  dialog::BodyContext& b = page.body;
  settings::Settings& s = page.form.working;
  page_header(b, 15, "Default download settings", 222, 58, 398);
  // The button width follows the translated caption, rounded up to whole points. Up to 69 points
  // give the usual 73; 80 gives 96 and 150 is capped at 160. The right edge stays at 392, so a
  // width of 96 moves the left edge to 296. Both disabled rows share this column to keep their
  // buttons aligned.
  const float caption = std::ceil(b.text.width(i18n::tr("Edit...")) / b.scale);
  const float width = caption <= 69 ? 73 : std::min(160.0f, caption + 16);
  const float column = 392 - width;
  disabled_edit_row(b, column, 13, 89, "Customize \"Download progress\" dialog");
  page_check(b, 24, 120, s.show_start_dialog, "Show start download dialog");
  // This option matters only while the start dialog is off, so it is disabled otherwise. Its
  // condition is read after the box above is drawn, and the stored value is kept while it is
  // disabled.
  page_check(b, 50, 141, s.only_add_to_queue, "Do not start downloading, only add files to the queue", !s.show_start_dialog);
  page_check(b, 24, 160, s.show_complete, "Show download complete dialog");
  page_text(b, 31, 191, "Note: These settings don't relate to queue processing");
  paint::etched_separator(b.painter, b.at_x(21), b.at_y(198), b.pt(381));
  page_check(b, 24, 212, s.start_immediately, "Start downloading immediately while displaying \"Download File Info\" dialog");
  page_check(b, 24, 241, s.queue_panel_later, "Show queue selection panel on pressing \"Download Later\" button");
  page_check(b, 24, 266, s.queue_panel_batch, "Show queue selection panel on closing batch download dialogs");
  page_check(b, 24, 290, s.ignore_mtime, "Ignore file modification time changes when resuming a download");
  paint::etched_separator(b.painter, b.at_x(21), b.at_y(314), b.pt(381));
  page_text(b, 21, 334, "If a duplicate download link is added:");
  // The two lists are built in step from `kDuplicateAnswers`, so the index picked in the
  // translated list is also the index of the English answer and the value to store.
  std::vector<std::string> answers, english;
  for (const std::string_view answer : kDuplicateAnswers) {
    answers.emplace_back(i18n::tr(answer));
    english.emplace_back(answer);
  }
  // A stored value beyond the list selects the last answer: 9 shows as 3. The setting itself is
  // left alone until the user picks something, and a pick is at most 3, so the cast to one byte
  // below loses nothing.
  const std::size_t chosen = std::min<std::size_t>(s.duplicate_action, answers.size() - 1);
  const winui::ComboResult picked = winui::combo_box(b.text, {b.at_x(21), b.at_y(340), b.at_x(401), b.at_y(361)}, answers,
                                                     chosen, true, "opt-duplicate", b.scale, english);
  if (picked.changed) s.duplicate_action = static_cast<std::uint8_t>(picked.selected);
  paint::etched_separator(b.painter, b.at_x(21), b.at_y(367), b.pt(381));
  page_text(b, 21, 388, "User-Agent for manually added downloads:");
  (void)winui::edit_box({b.at_x(21), b.at_y(398), b.at_x(402), b.at_y(421)}, s.user_agent, true, false, false);
  // The visible caption is painted text, separate from the edit box, so the box gets the same
  // words as its name. The call has to come right after the box it names.
  dialogs::name_last_control(i18n::tr("User-Agent for manually added downloads:"));
  paint::etched_separator(b.painter, b.at_x(21), b.at_y(426), b.pt(381));
  // The wider gap of 17 ends this caption 4 points further left than the one in the first disabled
  // row.
  disabled_edit_row(b, column, 17, 436, "Virus checking settings");
}

}  // namespace options
