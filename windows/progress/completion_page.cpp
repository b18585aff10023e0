/*
 * Draws the page with the save folder and the choices for what happens when a download ends, and
 * edits those choices directly in the progress window's state. It is run again for each frame and
 * keeps nothing of its own, so what is enabled follows from that state each time.
 */
#include "windows/progress/completion_page.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "texts/ui_language.h"
#include "i18n/placeholders.h"
#include "ui/controls/check_box.h"
#include "ui/controls/combo_box.h"
#include "ui/icons/file_icons.h"
#include "ui/paint/full_text.h"
#include "ui/paint/primitives.h"
#include "ui/theme/current_theme.h"

namespace progress {

void completion_page(dialog::BodyContext& b, app::ProgressWindow& w, const store::Item& item) {
  const theme::ThemePalette& palette = theme::current_palette();
  const paint::Label save_to = paint::label_with_tip(b.painter, b.text, b.at_x(33), b.at_y(45), i18n::tr("Save To:"),
                                                     palette[theme::Role::text], b.at_x(270),
                                                     paint::full_text_id({"save-to-label"}));
  // The label's width is measured in window units, so it is divided by the scale to get points. A
  // label 50 points wide ends at 83 and leaves the icon at 90; one 80 wide ends at 113 and moves
  // it to 119.
  const float label_end = 33 + (save_to.rect.right - save_to.rect.left) / b.scale;
  const float icon_left = std::max(90.0F, std::ceil(label_end) + 6);
  fileicons::paint_file_icon_at(b.painter, fileicons::FileName{item.file_name}, b.at_x(icon_left), b.at_y(33), b.pt(16));
  // The isolation keeps the path in left-to-right order inside right-to-left text.
  const std::string folder = intl::isolate_ltr(item.dest.parent_path().string());
  (void)paint::full_text_label(b.painter, b.text, b.at_x(icon_left + 20), b.at_y(45), folder, palette[theme::Role::text],
                               b.at_x(507), paint::full_text_id({"save-to-path"}));

  (void)winui::check_box(b.text, b.at_x(33), b.at_y(55), w.show_complete, "Show download complete dialog", true);
  paint::etched_separator(b.painter, b.at_x(33), b.at_y(74), b.pt(474));
  (void)paint::label_elided(b.painter, b.text, b.at_x(33), b.at_y(89),
                            i18n::tr("These settings are unavailable when \"Show download complete dialog\" is turned on"),
                            palette[theme::Role::text], b.at_x(530), b.right_to_left);
  // Read after the check box above has run, so a change there counts in this same frame. Disabled
  // choices keep their values.
  const bool free = !w.show_complete;
  (void)winui::check_box(b.text, b.at_x(33), b.at_y(96), w.hang_up, "Hang up modem when done", free);
  (void)winui::check_box(b.text, b.at_x(33), b.at_y(114), w.exit_when_done, "Exit Zaro Download when done", free);
  (void)winui::check_box(b.text, b.at_x(33), b.at_y(132), w.turn_off, "Turn off computer when done", free, b.at_x(267));
  // Forcing processes and the mode list need both conditions, as they only refine turning off.
  const bool power = free && w.turn_off;
  (void)winui::check_box(b.text, b.at_x(52), b.at_y(148), w.force_processes, "Force processes to terminate", power);

  static constexpr std::array<std::string_view, 3> kModes{"Shut down", "Sleep", "Hibernate"};
  // Both lists follow the order of kModes, so one index fits either.
  std::vector<std::string> items, english;
  for (const auto mode : kModes) {
    items.emplace_back(i18n::tr(mode));
    english.emplace_back(mode);
  }
  // The limit keeps a stored mode outside the list from selecting past its end: 7 would show entry
  // 2. The stored value itself changes only when the user picks another entry.
  const winui::ComboResult c = winui::combo_box(b.text, {b.at_x(267), b.at_y(134), b.at_x(386), b.at_y(155)}, items,
                                                std::min<std::size_t>(w.turn_off_mode, 2), power, "progress-turn-off",
                                                b.scale, english);
  if (c.changed) w.turn_off_mode = static_cast<std::uint8_t>(c.selected);
}

}  // namespace progress
