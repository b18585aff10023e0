#include "windows/dialogs/shortcuts_window.h"

#include <cmath>
#include <string>

#include "app/app.h"
#include "app/slots/window_slots.h"
#include "i18n/placeholders.h"
#include "texts/ui_language.h"
#include "ui/controls/button.h"
#include "ui/controls/context_menus.h"
#include "ui/paint/full_text.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/keyboard.h"
#include "ui/widgets/mirror.h"
#include "windows/dialogs/dialog_request.h"

namespace dialogs {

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
constexpr float kWidth = 520, kHeight = 522, kPitch = 18, kOkWidth = 73, kOkHeight = 21;

}  // namespace

bool shortcuts_body(dialog::BodyContext& b, float row_count) {
  widgets::MirrorScope span(b.x, b.at_x(kWidth), b.right_to_left);
  const palette::Colour ink = theme::current_palette()[theme::Role::text];
  for (std::size_t i = 0; i < kShortcutRows.size(); ++i) {
    const float top = 24 + kPitch * static_cast<float>(i);
    const std::string where = std::to_string(static_cast<int>(std::floor(top)));
    // A text's point is its baseline, as in every dialog body.
    const float baseline = b.at_y(top);
    const std::string_view keys = launch::tr_key_name(kShortcutRows[i].first);
    const std::string_view what = i18n::tr(kShortcutRows[i].second);
    // Key names read left to right in every language: "Ctrl+-" keeps its sign at its end.
    const std::string painted_keys = b.right_to_left ? intl::isolate_ltr(keys) : std::string(keys);
    paint::label_with_tip(b.painter, b.text, b.at_x(16), baseline, painted_keys, ink, b.at_x(174),
                          paint::full_text_id({"keys", where}));
    paint::label_with_tip(b.painter, b.text, b.at_x(184), baseline, what, ink, b.at_x(504),
                          paint::full_text_id({"what", where}));
    // Screen readers read each cell's whole text, cut or not.
    const float cell_top = b.at_y(top - 12), cell_bottom = b.at_y(top + 4);
    (void)winui::readable_text(widgets::mirror_rect({b.at_x(16), cell_top, b.at_x(174), cell_bottom}),
                               "keys-" + where, keys);
    (void)winui::readable_text(widgets::mirror_rect({b.at_x(184), cell_top, b.at_x(504), cell_bottom}),
                               "what-" + where, what);
  }
  const float button_top = 24 + kPitch * row_count + 6;
  const widgets::RectF ok_rect{b.at_x(436), b.at_y(button_top), b.at_x(436 + kOkWidth),
                               b.at_y(button_top + kOkHeight)};
  const auto ok = winui::button(b.text, ok_rect, i18n::tr("OK"), winui::ButtonKind::default_button, b.scale);
  const widgets::FrameInput& in = widgets::current_input();
  return ok.clicked || widgets::pressed(in, widgets::Key::escape) || widgets::pressed(in, widgets::Key::enter);
}

bool open_shortcuts_window() {
  const dialog::DialogRequest request = dialog_request(kShortcutsId, "Keyboard shortcuts", kWidth, kHeight);
  const float rows = static_cast<float>(kShortcutRows.size());
  return dialog::show_dialog<bool>(
             request,
             [rows](dialog::BodyContext& b) -> std::optional<bool> {
               if (shortcuts_body(b, rows)) return true;
               return std::nullopt;
             },
             true)
      .value_or(false);
}

void run_shortcuts_window(app::App& app) {
  if (app.slots->shortcuts_window && open_shortcuts_window()) app.slots->shortcuts_window = false;
}

}  // namespace dialogs
