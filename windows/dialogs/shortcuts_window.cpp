/*
 * Draws a two-column table of key names and their meanings with an OK button under it, and keeps
 * that window open across frames until it is answered. run_shortcuts_window is the entry and does
 * nothing until its flag in the app's slots is set. Each pass then shows the dialog, whose body
 * wraps and paints every row through cell() and reports how much taller than one line per row the
 * table came out. That extra height is kept under the window's id and read back by
 * open_shortcuts_window on the next pass, so layout and window size meet one pass later.
 */
#include "windows/dialogs/shortcuts_window.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/slots/window_slots.h"
#include "i18n/placeholders.h"
#include "texts/ui_language.h"
#include "ui/controls/button.h"
#include "ui/controls/context_menus.h"
#include "ui/text/word_wrap.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/dialog_state.h"
#include "ui/widgets/keyboard.h"
#include "ui/widgets/mirror.h"
#include "ui/widgets/node_windows.h"
#include "windows/dialogs/body_parts.h"
#include "windows/dialogs/dialog_request.h"

namespace dialogs {

// The count 25 stands here and in the header's declaration, so adding or removing a row changes
// both, and kHeight by one kPitch. The order here is the order on the screen.
const std::array<std::pair<std::string_view, std::string_view>, 25> kShortcutRows{{
    {"Ctrl+N", "Add a download (Add URL)"},
    {"Ctrl+F", "Find a download"},
    {"F3", "Find the next match"},
    {"Enter", "Open the selected download"},
    {"Alt+Enter", "Properties of the selected download"},
    {"Ctrl+M / F2", "Move or rename the selected download"},
    {"Delete", "Delete the selected downloads (asks first)"},
    {"Shift+Delete", "Delete the selected downloads and their files (asks first)"},
    {"Ctrl+A", "Select all downloads"},
    {"Ctrl+click", "Select or unselect one more download"},
    {"Shift+click", "Select every download up to this one"},
    {"Drag on blank space", "Select the downloads in the box"},
    {"Up / Down", "Select the previous / next download"},
    {"Shift+Up / Shift+Down", "Make the selection longer or shorter"},
    {"Ctrl+Up / Ctrl+Down", "Move without changing the selection"},
    {"Ctrl+Space", "Select or unselect the download with the dotted outline"},
    {"Page Up / Page Down", "Move a page up / down"},
    {"Home / End", "Select the first / last download"},
    {"Type a name", "Jump to the download whose name starts with it"},
    {"Shift+F10", "Open the selected download's menu"},
    {"Tab", "Move between the categories and the download list"},
    {"Shift+F10 / Menu", "In the categories: the selected category's menu"},
    {"Esc", "Close a menu or dialog"},
    {"Ctrl++ / Ctrl+-", "Make everything larger / smaller (View → Interface size)"},
    {"Ctrl+0", "Everything at its normal size (100%)"},
}};

namespace {

constexpr std::string_view kShortcutsId = "shortcuts";
// The height fits 25 rows of one line: 24 + 25 × 18 = 474, OK from 480 to 501, and 21 points left
// under it.
constexpr float kWidth = 520, kHeight = 522, kPitch = 18, kLine = 14, kOkWidth = 73, kOkHeight = 21;
// The keys column ends at 174, or after its widest key up to 234; what they do ends at 504.
constexpr float kKeysLeft = 16, kKeysRight = 174, kKeysWidest = 234, kGap = 10, kWhatRight = 504;

// A cell's text wrapped to its column, one line under the other from the baseline `y`; its node
// (read by screen readers, whole) shows the lines it painted. The number of lines.
std::size_t cell(dialog::BodyContext& b, float left, float right, float y, std::string_view text, std::string_view key,
                 bool keys) {
  const palette::Colour ink = theme::current_palette()[theme::Role::text];
  // Columns are given in points and text is measured in pixels, hence b.pt; the bound of 1 keeps
  // the wrap width positive at any scale.
  const std::vector<std::string> lines = text::wrap_text(b.text.measure(), text, std::max(1.0f, b.pt(right - left)));
  std::string shown;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Key names read left to right in every language: "Ctrl+-" keeps its sign at its end.
    const std::string line = keys && b.right_to_left ? intl::isolate_ltr(lines[i]) : lines[i];
    b.text.paint(b.painter.list, b.at_x(left), b.at_y(y + kLine * static_cast<float>(i)), line, ink, b.right_to_left);
    // Joined from the plain lines, not from the isolated ones, so the node's text carries no
    // direction marks.
    shown += (i == 0 ? "" : " ") + lines[i];
  }
  // The node's box runs from 12 points above the first baseline to 4 below the last: two lines
  // from y = 24 give 12 to 42.
  const float bottom = y + kLine * static_cast<float>(lines.size() - 1) + 4;
  const winui::TextResponse read =
      winui::readable_text(widgets::mirror_rect({b.at_x(left), b.at_y(y - 12), b.at_x(right), b.at_y(bottom)}), key, text);
  // The node is found by the id readable_text just gave, so this must come after that call; with
  // no node table in use there is nothing to update.
  if (widgets::NodeTable* table = widgets::current_nodes())
    if (widgets::Node* node = table->recorded(read.id)) node->text = shown;
  return lines.size();
}

}  // namespace

bool shortcuts_body(dialog::BodyContext& b) {
  widgets::MirrorScope span(b.x, b.at_x(kWidth), b.right_to_left);
  float widest = 0;
  // Measured on the translated names, since those are what gets painted; dividing by the scale
  // turns pixels back into points.
  for (const auto& row : kShortcutRows) widest = std::max(widest, b.text.width(launch::tr_key_name(row.first)) / b.scale);
  // A widest key of 150 points gives 167 and is raised to 174, one of 200 gives 217, and one of
  // 300 is held at 234 and wraps in its cell.
  const float keys_right = std::clamp(std::ceil(kKeysLeft + widest + 1), kKeysRight, kKeysWidest);
  float top = 24;
  for (std::size_t i = 0; i < kShortcutRows.size(); ++i) {
    const std::string where = std::to_string(i);
    // A text's point is its baseline, as in every dialog body.
    const std::size_t key_lines =
        cell(b, kKeysLeft, keys_right, top, launch::tr_key_name(kShortcutRows[i].first), "keys-" + where, true);
    const std::size_t what_lines =
        cell(b, keys_right + kGap, kWhatRight, top, i18n::tr(kShortcutRows[i].second), "what-" + where, false);
    // The taller cell sets the row's height: one line beside three moves the next row down by 18 +
    // 2 × 14 = 46 points.
    top += kPitch + kLine * static_cast<float>(std::max(key_lines, what_lines) - 1);
  }
  // A row on more lines makes the window taller.
  keep_grown(kShortcutsId, top - (24 + kPitch * static_cast<float>(kShortcutRows.size())));
  // OK follows the real end of the table, so it moves down by the same amount the window grows:
  // with 28 extra points it starts at 508 in a window 550 high.
  const float button_top = top + 6;
  const widgets::RectF ok_rect{b.at_x(436), b.at_y(button_top), b.at_x(436 + kOkWidth),
                               b.at_y(button_top + kOkHeight)};
  const auto ok = winui::button(b.text, ok_rect, i18n::tr("OK"), winui::ButtonKind::default_button, b.scale);
  const widgets::FrameInput& in = widgets::current_input();
  // There is nothing to cancel here, so Escape and Enter both give the same answer as OK.
  return ok.clicked || widgets::pressed(in, widgets::Key::escape) || widgets::pressed(in, widgets::Key::enter);
}

bool open_shortcuts_window() {
  // No height is kept before the body has run once, so the first pass uses the plain height.
  const float grown = grown_height(kShortcutsId).value_or(0);
  const dialog::DialogRequest request = dialog_request(kShortcutsId, "Keyboard shortcuts", kWidth, kHeight + grown);
  return dialog::show_dialog<bool>(
             request,
             [](dialog::BodyContext& b) -> std::optional<bool> {
               // An empty result keeps the dialog open for another frame; only true ends it.
               if (shortcuts_body(b)) return true;
               return std::nullopt;
             },
             true)
      .value_or(false);
}

void run_shortcuts_window(app::App& app) {
  // The flag is tested first, so no dialog is shown while it is clear, and it stays set through
  // each frame that brings no answer.
  if (app.slots->shortcuts_window && open_shortcuts_window()) app.slots->shortcuts_window = false;
}

}  // namespace dialogs
