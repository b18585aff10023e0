// The Sounds page: a sound file for each of four events and whether it plays, in a list with its
// header strip; "Browse..." picks a wave or Ogg Vorbis file for the selected event, "Play" plays its file once.
#include <imgui.h>

#include <fmt/format.h>
#include <cmath>
#include <string>

#include "process/process_values.h"
#include "texts/ui_language.h"
#include "core/log.h"
#include "platform/sound_player.h"
#include "ui/controls/button_row.h"
#include "ui/controls/check_box.h"
#include "ui/controls/context_menus.h"
#include "ui/controls/control_sense.h"
#include "ui/controls/row_list.h"
#include "ui/paint/full_text.h"
#include "ui/paint/primitives.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/keyboard.h"
#include "ui/widgets/mirror.h"
#include "windows/dialogs/body_parts.h"
#include "windows/options/option_page_bodies.h"
#include "windows/optparts/page_parts.h"
#include "windows/options/sound_rows.h"
#include "windows/pickers/file_picker.h"

namespace options {
namespace {

using theme::Role;

// start_pick files the request under this key and sounds_page asks for the answer with it; row 2
// gives "sound-2".
std::string pick_key(std::size_t row) { return fmt::format("sound-{}", row); }

// The row indexes kSoundEvents unchecked, so it must be below 4. The call does not wait: the
// chosen file is taken up in sounds_page.
void start_pick(std::size_t row) {
  winui::pick_file_async(pick_key(row), {.kind = winui::PickKind::OpenFile,
                                         .title = std::string(i18n::tr(kSoundEvents[row])),
                                         .filters = {{std::string(i18n::tr("Sounds")), {"wav", "ogg"}}}});
}

// A fixed-size key: shorter text leaves the rest zero, longer text is cut. The row number stands
// at the end and would be lost first, so the kind has to stay short for the keys to differ.
winui::RowKey row_key(std::string_view kind, std::size_t row) {
  winui::RowKey key{};
  const std::string text = fmt::format("{}{}", kind, row);
  std::copy_n(text.begin(), std::min(text.size(), key.size()), key.begin());
  return key;
}

// The header strip over the rows, on the list's background inside one outline with them.
void list_header(dialog::BodyContext& b) {
  const theme::ThemePalette& pal = theme::current_palette();
  const widgets::RectF area{b.at_x(33), b.at_y(112), b.at_x(399), b.at_y(362)};
  paint::fill_rect_snapped(b.painter, widgets::mirror_rect(area), pal[Role::list]);
  // One point inside the area, so that the right and bottom lines fall on the filled background
  // and not beside it.
  const float r = area.max_x - b.pt(1), bottom = area.max_y - b.pt(1);
  for (const auto& [x0, y0, x1, y1] : {std::array{area.min_x, area.min_y, r, area.min_y}, std::array{area.min_x, bottom, r, bottom},
                                       std::array{area.min_x, area.min_y, area.min_x, bottom}, std::array{r, area.min_y, r, bottom}})
    paint::draw_line(b.painter, x0, y0, x1, y1, pal[Role::list_frame]);
  page_text(b, 41, 129, "Event");
  page_text(b, 231, 129, "Sound file");
  paint::draw_line(b.painter, b.at_x(224), b.at_y(114), b.at_x(224), b.at_y(136), pal[Role::header_line]);
}

// Draws one row for row_list, which supplies its place, ink and index; the check box writes
// straight into the slot.
void sound_row(dialog::BodyContext& b, settings::SoundSlot& slot, const winui::RowPaint& row, palette::Colour grid) {
  const float y = row.top;
  // Rows are 17 points high, so this line takes the last point of the row, under its text.
  paint::draw_line(b.painter, row.left, y + b.pt(16), row.right - b.pt(1), y + b.pt(16), grid);
  paint::draw_line(b.painter, b.at_x(225), y, b.at_x(225), y + b.pt(16), grid);
  const std::string_view event = i18n::tr(kSoundEvents[row.row]);
  (void)winui::row_check(b.painter, b.at_x(39), y + b.pt(2), slot.on, event, row_key("sound", row.row));
  (void)paint::label_with_tip(b.painter, b.text, b.at_x(57), y + b.pt(12), event, row.ink, b.at_x(221),
                              paint::full_text_id({"sound-event", std::to_string(row.row)}));
  const std::string name = shown_file_name(slot.file);
  const paint::Label shown = paint::label_with_tip(b.painter, b.text, b.at_x(231), y + b.pt(12), name, row.ink,
                                                   row.right - b.pt(4),
                                                   paint::full_text_id({"sound-file", std::to_string(row.row)}));
  // A row without a file has no path to show or copy, so the pointer handling below is left out.
  if (slot.file.empty()) return;
  // The file's place answers the pointer: the whole path on hover, a Copy menu on a secondary click.
  const widgets::RectF area = widgets::mirror_rect({b.at_x(231), y, row.right - b.pt(4), y + b.pt(17)});
  const auto id = winui::control_id("copyable", fmt::format("sound-path{}", row.row));
  // Tested by hand against the mirrored rectangle, because the label is painted text; the window
  // test keeps a pointer over another window from counting.
  const bool hovered = ImGui::IsWindowHovered() &&
                       ImGui::IsMouseHoveringRect(ImVec2(area.min_x, area.min_y), ImVec2(area.max_x, area.max_y));
  // Left to uncut names, as label_with_tip already provides the tip for a name it had to cut.
  if (hovered && !shown.cut) paint::hover_full_text(area, id, slot.file);
  winui::copy_context_menu({.id = id, .rect = area, .focused = false, .hovered = hovered}, slot.file);
}

}  // namespace

// The list takes its input first, then the buttons act on the selection it leaves, and last come
// the picked file and the playing. Changes go to the form's working copy.
void sounds_page(PageContext& page) {
  dialog::BodyContext& b = page.body;
  app::OptionsForm& form = page.form;
  auto& sounds = form.working.sounds;
  page_header(b, 19, "Sound settings", 304, 61, 406);
  group_frame(b, 25, 102, 383, 299, "Select sounds for Zaro Download events");
  // Has to be drawn before the list: its background reaches down to 362 and would cover the rows.
  list_header(b);

  // Kept in the form, so the selection lasts from one pass to the next.
  winui::RowListState& list = form.sound_list;
  list.caption = std::string(i18n::tr("Sounds"));
  const palette::Colour grid = theme::current_palette()[Role::grid];
  // The row callbacks index kSoundEvents unchecked, so the setting must not hold more slots than
  // there are events.
  const winui::RowListResponse got = winui::row_list(
      b.painter, list,
      {.id = "sounds", .left = b.at_x(33), .top = b.at_y(137), .right = b.at_x(399), .bottom = b.at_y(362),
       .row_height = b.pt(17), .rows = sounds.size()},
      [](std::size_t row) { return std::string(i18n::tr(kSoundEvents[row])); },
      [&](const winui::RowPaint& row) { sound_row(b, sounds[row.row], row, grid); });
  if (got.space) sounds[*got.space].on = !sounds[*got.space].on;
  (void)winui::row_list_find(list, "sounds", sounds.size(), got.focused,
                             [](std::size_t row) { return std::string(i18n::tr(kSoundEvents[row])); });
  // Resets the whole slot, the file as well as the check mark, to its defaults; the row itself
  // stays in the list.
  if (got.del) sounds[*got.del] = settings::SoundSlot{};
  std::optional<std::size_t> activated = got.double_click;
  // Enter does what a double-click does and takes precedence over it. The key is consumed so that
  // the same press does not also act elsewhere in the window.
  if (got.enter) {
    activated = got.enter;
    (void)widgets::consume(widgets::current_input(), {.mods = {}, .key = widgets::Key::enter});
  }

  // button_width measures at the current scale, while sound_buttons works in points, hence the
  // division.
  const float browse_needs = winui::button_width(b.text, "Browse...", b.pt(73)) / b.scale;
  const float play_needs = winui::button_width(b.text, "Play", b.pt(73)) / b.scale;
  const SoundButtons place = sound_buttons(browse_needs, play_needs);
  // Read after row_list, so a row selected in this pass already governs the buttons.
  const std::optional<std::size_t> row = list.selected;
  // Worked out after the Delete handling, so a slot just cleared is no longer playable.
  const bool playable = row && !sounds[*row].file.empty();
  const auto browse = dialogs::dialog_button(b, place.browse_x, 371, place.browse_width, "Browse...",
                                             row ? winui::ButtonKind::normal : winui::ButtonKind::disabled);
  const auto play = dialogs::dialog_button(b, place.play_x, 371, place.play_width, "Play",
                                           playable ? winui::ButtonKind::normal : winui::ButtonKind::disabled);
  // The test of row comes first for a reason: two empty optionals compare equal, so without it an
  // idle list with no selection would dereference nothing. With a selection, Enter or a
  // double-click on that row equals "Browse...".
  if (row && (browse.clicked || activated == row)) start_pick(*row);
  if (row) {
    // An answer waits under its row's key until that row is the selected one again.
    if (const auto answer = winui::take_picked_file(pick_key(*row)); answer && *answer) {
      sounds[*row].file = answer->value().string();
      // Picking a file also switches the event on; an answer without a file changes neither.
      sounds[*row].on = true;
    }
  }
  // playable implies a selected row, which makes the dereference below valid. Nothing is played
  // when the process runs offscreen.
  if (playable && play.clicked && !process::offscreen()) {
    // The page shows nothing for a file that can't be played; the log says why.
    if (auto played = sound::play_file(sounds[*row].file); !played)
      logging::get("zarodownload::dialogs").warn("sound settings: {}", played.error());
  }
}

}  // namespace options
