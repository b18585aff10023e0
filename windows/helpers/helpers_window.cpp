/*
 * Draws the Helpers window afresh each frame from the state its opener keeps. show_helpers_window
 * first takes up the result of a program check, then runs panel_body inside the dialog. panel_body
 * hands picked files to a check, draws a title, a status line and two buttons per program, and
 * reports when the window is to close. A file is asked for in one frame and taken in a later one,
 * with the row's picker key linking the two.
 */
#include "windows/helpers/helpers_window.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "app/helpers/helpers_panel.h"
#include "texts/ui_language.h"
#include "i18n/placeholders.h"
#include "tools/registry/registry.h"
#include "ui/controls/button.h"
#include "ui/controls/button_row.h"
#include "ui/widgets/access_nodes.h"
#include "ui/fonts/font_files.h"
#include "ui/paint/full_text.h"
#include "ui/paint/primitives.h"
#include "ui/text/style_shapers.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/keyboard.h"
#include "ui/widgets/mirror.h"
#include "ui/window/window_shell.h"
#include "windows/dialogs/body_parts.h"
#include "windows/dialogs/dialog_request.h"
#include "windows/pickers/file_picker.h"

namespace helpers {
namespace {

using theme::Role;
using tools::ToolKind;

constexpr std::string_view kPanelId = "video-helpers";
constexpr float kPanelWidth = 500, kPanelHeight = 292;

palette::Colour panel_colour(Role role) { return theme::current_palette()[role]; }

// Asking for a file and taking the answer both build the key here, so an answer reaches the
// program it was asked for: ffmpeg gives "helper-ffmpeg".
std::string picker_key(ToolKind kind) { return "helper-" + std::string(tools::tool_name(kind)); }

// A row's two buttons from x 14, each as wide as its caption, 8 apart (logical places: the buttons
// mirror themselves in a right-to-left span).
std::array<widgets::RectF, 2> row_buttons(dialog::BodyContext& b, float top) {
  // The widths are measured on each call, so the second button follows the first: with a first
  // button 130 wide at scale 1, the second starts 138 after x0.
  const float other = winui::button_width(b.text, "Use another program...", b.pt(73));
  const float own = winui::button_width(b.text, "Use Zaro's own copy", b.pt(73));
  const float x0 = b.at_x(14);
  return {widgets::RectF{x0, b.at_y(top), x0 + other, b.at_y(top + 21)},
          widgets::RectF{x0 + other + b.pt(8), b.at_y(top), x0 + other + b.pt(8) + own, b.at_y(top + 21)}};
}

// The accessible name of the button just drawn: `form` with the row's program in {name}.
void name_by_program(std::string_view form, std::string_view name) {
  // GetItemID gives the last item submitted to ImGui, so this must run straight after its button,
  // before another item is drawn.
  winui::set_label_node(ImGui::GetItemID(), intl::fill_placeholders(form, {{"name", name}}));
}

bool panel_body(dialog::BodyContext& b, app::HelpersWindow& state) {
  // The picker's answer belongs to the window that asked (each window keeps its own UI state).
  for (const ToolKind kind : tools::kToolKinds) {
    // Two layers of optional: the outer one is empty while there is no answer to take, the inner
    // one when the answer carries no file. Neither starts a check.
    const auto picked = winui::take_picked_file(picker_key(kind));
    if (!picked || !*picked || !state.tools_folder) continue;
    app::start_program_check(state, kind, **picked, [] { window::wake_ui(); });
  }
  // The scope lasts to the end of the function, so the Close button is mirrored along with the
  // rows.
  widgets::MirrorScope span(b.x, b.at_x(kPanelWidth), b.right_to_left);
  text::TextPainter bold(text::bold_shaper());
  bold.set_right_to_left(b.right_to_left);
  // Read after the loop above, so a check that became pending there already disables the buttons
  // in this frame.
  const bool checking = state.pending.has_value();
  for (const ToolKind kind : tools::kToolKinds) {
    // The enum value places the row, so the values must run from 0 without gaps: r is 8, 86 and
    // 164 for the first three.
    const auto i = static_cast<std::size_t>(kind);
    const float r = 8 + 78 * static_cast<float>(i);
    const std::string_view name = tools::tool_name(kind);
    const text::Rect title = bold.paint(b.painter.list, b.at_x(14), b.at_y(r + 16), name, panel_colour(Role::text),
                                        b.right_to_left);
    dialogs::record_text(title, name);

    // Without a tools folder no program counts as registered, which also keeps the second button
    // disabled.
    const std::optional<tools::Installed> own =
        state.tools_folder ? tools::registered_program(*state.tools_folder, kind) : std::nullopt;
    const std::string line = app::helper_status_line(state, kind, own);
    const paint::Label status = paint::label_with_tip(b.painter, b.text, b.at_x(14), b.at_y(r + 36), line,
                                                      panel_colour(Role::text_muted), b.at_x(486),
                                                      paint::full_text_id({"helper", name}));
    dialogs::record_text(status.rect, line);

    const auto rects = row_buttons(b, r + 46);
    const auto other = winui::button_translated(b.text, rects[0], "Use another program...",
                                                checking ? winui::ButtonKind::disabled : winui::ButtonKind::normal,
                                                b.scale);
    // Each row's buttons share their captions: a screen reader hears them by the row's program.
    name_by_program(i18n::tr("Use another program for {name}..."), name);
    // The click is tested against the same condition that chose the button's look, so a disabled
    // button can't start anything.
    if (other.clicked && !checking) {
      winui::pick_file_async(picker_key(kind),
                             {.kind = winui::PickKind::OpenFile,
                              .title = intl::fill_placeholders(i18n::tr("Choose {name}"), {{"name", name}})});
    }
    const bool can_go_back = own.has_value() && !checking;
    const auto back = winui::button_translated(b.text, rects[1], "Use Zaro's own copy",
                                               can_go_back ? winui::ButtonKind::normal : winui::ButtonKind::disabled,
                                               b.scale);
    name_by_program(i18n::tr("Use Zaro's own copy of {name}"), name);
    if (back.clicked && can_go_back) app::use_own_copy(state, kind);
    // A line goes between rows only, 4 above the next one: at 82 for the row that starts at 86.
    // The last row gets none.
    if (i + 1 < tools::kToolKinds.size()) {
      paint::etched_separator(b.painter, b.at_x(14), b.at_y(82 + 78 * static_cast<float>(i)), b.pt(472));
    }
  }
  // The message may run to x 400, which keeps it clear of the Close button at 413.
  if (state.message) {
    const paint::Label shown = paint::label_with_tip(b.painter, b.text, b.at_x(14), b.at_y(254), *state.message,
                                                     panel_colour(Role::error), b.at_x(400),
                                                     paint::full_text_id({"helper-error"}));
    dialogs::record_text(shown.rect, *state.message);
  }
  const auto close = winui::button_translated(b.text, {b.at_x(413), b.at_y(260), b.at_x(490), b.at_y(281)},
                                              "Close", winui::ButtonKind::default_button, b.scale);
  const widgets::FrameInput& in = widgets::current_input();
  return close.clicked || widgets::escape_pressed(in) || widgets::enter_pressed(in);
}

}  // namespace

bool show_helpers_window(app::HelpersWindow& state) {
  (void)app::take_program_check(state);
  const dialog::DialogRequest request = dialogs::dialog_request(kPanelId, "Helpers", kPanelWidth, kPanelHeight);
  app::HelpersWindow* held = &state;
  // An empty optional from the body means the window stays open, and value_or turns that into
  // false for the caller.
  return dialog::show_dialog<bool>(
             request,
             [held](dialog::BodyContext& b) -> std::optional<bool> {
               if (panel_body(b, *held)) return true;
               return std::nullopt;
             },
             true)
      .value_or(false);
}

}  // namespace helpers
