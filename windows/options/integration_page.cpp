// The first page, of browser and system integration: how the program starts and sits in the
// notification area, the clipboard offer, the delete question, and the capture rules the browser
// extension follows, with the Keys and Download panels dialogs.
#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

#include "texts/ui_language.h"
#include "ui/controls/button_positions.h"
#include "ui/controls/check_box.h"
#include "ui/controls/row_list.h"
#include "ui/controls/multiline_edit.h"
#include "ui/paint/full_text.h"
#include "ui/paint/primitives.h"
#include "ui/theme/current_theme.h"
#include "windows/dialogs/body_parts.h"
#include "windows/options/option_page_bodies.h"
#include "windows/optparts/page_parts.h"

namespace options {
namespace {

// A lower row: the button at the right edge 392, as wide as its caption needs (73 to 160 pt), and
// its label ending 6 pt before it, cut with "..." at `left_limit` (its whole text then shown on
// hover). True when the button was pressed.
bool lower_row(dialog::BodyContext& b, float button_y, float text_y, std::string_view english_button,
               std::string_view english_label, bool enabled, float left_limit) {
  const float caption = std::ceil(b.text.width(i18n::tr(english_button)) / b.scale);
  const float width = std::clamp(caption + 16, 73.0f, 160.0f);
  const float left = 392 - width;
  const std::string_view label = i18n::tr(english_label);
  const paint::Label shown = paint::label_elided_at(
      b.painter, b.text, b.at_x(left - 6) - 1, b.at_y(text_y), label,
      theme::current_palette()[enabled ? theme::Role::text : theme::Role::text_disabled], b.at_x(left_limit));
  if (shown.cut)
    paint::hover_full_text({shown.rect.left, shown.rect.top, shown.rect.right, shown.rect.bottom},
                           paint::full_text_id({"general-right", std::to_string(static_cast<int>(text_y))}), label);
  const widgets::NodeId label_id = dialogs::record_text(shown.rect, label);
  const bool clicked = dialogs::dialog_button(b, left, button_y, width, english_button,
                                              enabled ? winui::ButtonKind::normal : winui::ButtonKind::disabled)
                           .clicked;
  // Two rows have an "Edit..." button: each is told apart by its row's text.
  dialogs::label_last_control(label_id);
  return clicked;
}

winui::RowKey browser_key(std::size_t row) {
  winui::RowKey key{};
  const std::string text = "browser" + std::to_string(row);
  std::copy_n(text.begin(), std::min(text.size(), key.size()), key.begin());
  return key;
}

// The browsers in a list, a check box and the name on each row; Space toggles the selected one
// and typing finds one by its name.
void browser_list(dialog::BodyContext& b, winui::RowListState& state, std::vector<settings::BrowserEntry>& browsers) {
  state.caption = std::string(i18n::tr("Capture downloads from the following browsers:"));
  const winui::RowListResponse got = winui::row_list(
      b.painter, state,
      {.id = "browsers", .left = b.at_x(30), .top = b.at_y(244), .right = b.at_x(392), .bottom = b.at_y(322),
       .row_height = b.pt(17), .rows = browsers.size()},
      [&](std::size_t row) { return browsers[row].name; },
      [&](const winui::RowPaint& row) {
        settings::BrowserEntry& browser = browsers[row.row];
        (void)winui::row_check(b.painter, row.left + b.pt(5), row.top + b.pt(2), browser.on, browser.name,
                               browser_key(row.row));
        (void)b.text.paint(b.painter.list, row.left + b.pt(23), row.top + b.pt(12), browser.name, row.ink);
      });
  if (got.space) browsers[*got.space].on = !browsers[*got.space].on;
  (void)winui::row_list_find(state, "browsers", browsers.size(), got.focused,
                             [&](std::size_t row) { return browsers[row].name; });
}

}  // namespace

void integration_page(PageContext& page) {
  dialog::BodyContext& b = page.body;
  settings::Settings& s = page.form.working;
  page_header(b, 12, "Browser/System Integration", 260, 63, 405, false);
  // A portable copy never starts with the computer.
  if (page.form.portable) s.launch_on_startup = false;
  const bool installed = !page.form.portable;
  if (winui::check_box(b.text, b.at_x(30), b.at_y(94), s.launch_on_startup, "Launch Zaro Download on startup", installed)
          .hovered &&
      installed)
    paint::show_tooltip(i18n::tr("Started with the computer, it waits in the notification area"));
  page_check(b, 30, 113, s.clipboard_autostart, "Offer to download links copied to the clipboard");
  page_check(b, 30, 133, s.mv2_extensions, "Extend the availability of Manifest 2 Chrome extensions", false);
  page_check(b, 30, 152, s.advanced_integration, "Use advanced browser integration");
  page_check(b, 30, 172, s.confirm_delete, "Confirm before deleting downloads");
  page_check(b, 30, 191, s.minimize_to_tray, "Minimize to the notification area");
  if (winui::check_box(b.text, b.at_x(30), b.at_y(210), s.close_to_tray, "Keep running when closing the window").hovered)
    paint::show_tooltip(
        i18n::tr("Checked, closing the window keeps Zaro running: it hides in the notification area when available, or "
                 "minimizes to the taskbar otherwise, and downloads continue; unchecked, closing quits Zaro"));
  group_frame(b, 16, 234, 392, 160, "Capture downloads from the following browsers:");
  browser_list(b, page.form.browser_list, s.browsers);
  const std::array<winui::DesignedButton, 2> designed{winui::DesignedButton{"Test browser integration...", 30, 180},
                                                      winui::DesignedButton{"Add browser...", 286, 106}};
  const auto placed = winui::fit_button_positions(b.text.measure(), designed, 8, 30, 260, 1 / b.scale);
  if (dialogs::dialog_button(b, placed[0].x, 328, placed[0].width, "Test browser integration...", winui::ButtonKind::normal)
          .clicked)
    page.form.sub_dialog = browser_test_dialog(s);
  (void)dialogs::dialog_button(b, placed[1].x, 328, placed[1].width, "Add browser...", winui::ButtonKind::disabled);
  paint::etched_separator(b.painter, b.at_x(34), b.at_y(356), b.pt(357));
  if (lower_row(b, 365, 379, "Keys...", "Customize keys to prevent or force downloading with Zaro", true, 22))
    page.form.sub_dialog = app::OptionsSubDialog{.id = "opt-keys", .flag = s.capture_opened};
  // The page frame's inside starts at x 7: the two rows below the group frame may use it all.
  (void)lower_row(b, 406, 419, "Edit...", "Customize Zaro menu items in context menu of browsers", false, 13);
  if (lower_row(b, 438, 452, "Edit...", "Customize Zaro Download panels in browsers", true, 13))
    page.form.sub_dialog = app::OptionsSubDialog{.id = "opt-panels", .text = s.video_panel_sites, .flag = s.video_panel};
}

int keys_body(dialog::BodyContext& b, app::OptionsSubDialog& edited) {
  widgets::MirrorScope span(b.x, b.at_x(400), b.right_to_left);
  (void)dialogs::paint_wrapped_lines(
      b, 14, 22, i18n::tr("Hold Alt while clicking a link to let the browser download it instead of Zaro Download."), 386);
  page_check(b, 14, 70, edited.flag, "Also take files the browser would open (PDF, music, video)");
  return ok_cancel_bar(b, 232, 127, true);
}

void apply_keys(const app::OptionsSubDialog& edited, settings::Settings& working) { working.capture_opened = edited.flag; }

int panels_body(dialog::BodyContext& b, app::OptionsSubDialog& edited) {
  widgets::MirrorScope span(b.x, b.at_x(380), b.right_to_left);
  page_check(b, 14, 16, edited.flag, "Show a download button over videos in browsers");
  const std::string_view label = i18n::tr("Never show it on these sites:");
  dialogs::record_text(
      b.text.paint(b.painter.list, b.at_x(14), b.at_y(55), label,
                   theme::current_palette()[edited.flag ? theme::Role::text : theme::Role::text_disabled], b.right_to_left),
      label);
  (void)winui::multiline_edit({b.at_x(14), b.at_y(62), b.at_x(366), b.at_y(117)}, edited.text, "panel-sites", edited.flag);
  dialogs::name_last_control(label);
  page_text(b, 14, 133, "(separate names by spaces)");
  return ok_cancel_bar(b, 212, 157, true);
}

void apply_panels(const app::OptionsSubDialog& edited, settings::Settings& working) {
  working.video_panel = edited.flag;
  // The words of the text, single spaces between them.
  std::istringstream words(edited.text);
  std::string joined, word;
  while (words >> word) joined += (joined.empty() ? "" : " ") + word;
  working.video_panel_sites = joined;
}

}  // namespace options
