// The browser integration test over the Options window: one line per check with its mark, help for
// the first failing line, the one-click set-up when the host program is simply not registered on
// an installed copy, and Close.
#include <algorithm>
#include <array>
#include <string>

#include "app/actions/project_pages.h"
#include "process/process_values.h"
#include "texts/ui_language.h"
#include "ipc/data_folder.h"
#include "store/launch.h"
#include "ui/controls/button_positions.h"
#include "ui/paint/full_text.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/keyboard.h"
#include "ui/widgets/mirror.h"
#include "windows/dialogs/body_parts.h"
#include "app/extension/integration_check.h"
#include "windows/options/integration_setup.h"
#include "windows/options/option_page_bodies.h"

namespace options {
namespace {

// The integration lines of the settings being edited, as the dialog shows them.
std::vector<app::BrowserCheck> integration_lines(const settings::Settings& working) {
  // The lines are copied out of the check's result, so the dialog shows this snapshot until
  // browser_test_upkeep replaces it.
  std::vector<app::BrowserCheck> out;
  for (const extension::IntegrationCheck& c : extension::browser_integration_section(working))
    out.push_back({.text = c.text, .ok = c.ok, .fix = c.fix});
  return out;
}

// Used for the mirrored span and for the right end of the lines, so that both agree on the
// dialog's width.
constexpr float kTestWidth = 440;

winui::ButtonResponse tall_button(dialog::BodyContext& b, float x, float y, float width, std::string_view english,
                                  winui::ButtonKind kind) {
  return winui::button(b.text, {b.at_x(x), b.at_y(y), b.at_x(x + width), b.at_y(y + 25)}, i18n::tr(english), kind, b.scale);
}

// The key of the failing check becomes the anchor on the help page, which is opened in the
// program's current language. Nothing is opened when the process runs offscreen.
void open_fix_page(const std::string& key) {
  if (process::offscreen()) return;
  const std::string language(i18n::catalogue().language_code(i18n::current_language()));
  launch::open_with_system(app::help_page_address("browser-help", language) + "#" + key);
}

}  // namespace

// The generation stored beside the lines lets browser_test_upkeep tell later that a set-up has
// made them out of date.
app::OptionsSubDialog browser_test_dialog(const settings::Settings& working) {
  return {.id = "opt-test", .checks = integration_lines(working),
          .generation = browser_setup_generation()};
}

int browser_test_body(dialog::BodyContext& b, app::OptionsSubDialog& edited) {
  widgets::MirrorScope span(b.x, b.at_x(kTestWidth), b.right_to_left);
  const theme::ThemePalette& pal = theme::current_palette();
  const auto& rows = edited.checks;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Rows are 22 apart: the third one, with index 2, has its text at 22 + 44 = 66.
    const float y = 22 + 22 * static_cast<float>(i);
    const std::string_view mark = rows[i].ok ? "\u2714" : "\u2716";
    (void)b.text.paint(b.painter.list, b.at_x(14), b.at_y(y), mark, pal[rows[i].ok ? theme::Role::success : theme::Role::error]);
    const paint::Label line = paint::label_with_tip(b.painter, b.text, b.at_x(34), b.at_y(y), rows[i].text,
                                                    pal[theme::Role::text], b.at_x(kTestWidth - 6),
                                                    paint::full_text_id({"browser-test", std::to_string(i)}));
    dialogs::record_text(line.rect, rows[i].text);
  }
  // Grows with the number of checks: five rows give 110 + 120 = 230, which puts the buttons at
  // 184, below the last row at 110.
  const float height = 22 * static_cast<float>(rows.size()) + 120;
  // Help is offered for the first failing line alone; once that one passes, the next failing line
  // takes its place.
  const auto failing = std::ranges::find_if(rows, [](const app::BrowserCheck& r) { return !r.ok; });
  const std::optional<std::string> fix = failing != rows.end() ? failing->fix : std::nullopt;
  // An empty optional compares unequal to the text, so the set-up button is hidden when nothing
  // fails. A portable copy doesn't get the button either.
  const bool can_set_up = fix == "not-installed" && !ipc::portable_data_dir();
  const std::array<winui::DesignedButton, 2> designed{winui::DesignedButton{"How to fix it", 14, 110},
                                                      winui::DesignedButton{"Set it up", 132, 110}};
  // Both buttons are placed even if only one is drawn, so the results can be indexed in the order
  // of the design: 0 for the help, 1 for the set-up.
  const auto placed = winui::fit_button_positions(b.text.measure(), designed, 8, 14, 200, 1 / b.scale);
  if (fix && tall_button(b, placed[0].x, height - 46, placed[0].width, "How to fix it", winui::ButtonKind::normal).clicked)
    open_fix_page(*fix);
  // The click only raises a flag; the set-up itself is started by browser_test_upkeep.
  if (can_set_up && tall_button(b, placed[1].x, height - 46, placed[1].width, "Set it up", winui::ButtonKind::normal).clicked)
    edited.flag = true;
  const auto close = tall_button(b, 353, height - 46, 73, "Close", winui::ButtonKind::default_button);
  const widgets::FrameInput& in = widgets::current_input();
  // Enter and Escape both answer like Close, as there is no edit to accept or discard; 0 keeps the
  // dialog open.
  return close.clicked || widgets::enter_pressed(in) || widgets::escape_pressed(in) ? 2 : 0;
}

// Requires an open sub-dialog, since the pointer is used without a test.
void browser_test_upkeep(app::OptionsForm& form) {
  app::OptionsSubDialog& shown = *form.sub_dialog;
  if (shown.flag) {
    // Lowered before the start, so that one click starts one set-up and not another on each later
    // call.
    shown.flag = false;
    start_browser_setup();
  }
  // The checks are run again only when the number has changed, not on every call. It is read
  // before the lines, so a change while they are being gathered still differs from the stored
  // number and leads to another reading.
  if (const std::uint64_t now = browser_setup_generation(); now != shown.generation) {
    shown.checks = integration_lines(form.working);
    shown.generation = now;
  }
}

// The test dialog edits no settings, so applying it leaves them as they are.
void apply_nothing(const app::OptionsSubDialog& /*edited*/, settings::Settings& /*working*/) {}

}  // namespace options
