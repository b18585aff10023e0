#include "windows/torrent/add_trackers_window.h"

#include "app/texts/ui_language.h"
#include "app/torrent/add_trackers.h"
#include "i18n/placeholders.h"
#include "ui/controls/button.h"
#include "ui/controls/context_menus.h"
#include "ui/controls/edit_focus.h"
#include "ui/controls/multiline_edit.h"
#include "ui/paint/full_text.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/keyboard.h"
#include "ui/widgets/mirror.h"
#include "windows/dialogs/dialog_request.h"

namespace torrentdlg {
namespace {

constexpr float kTrackersWidth = 460, kTrackersHeight = 250;

}  // namespace

std::optional<bool> add_trackers_body(dialog::BodyContext& b, app::AddTrackersWindow& window) {
  widgets::MirrorScope span(b.x, b.at_x(kTrackersWidth), b.right_to_left);
  const theme::ThemePalette& palette = theme::current_palette();
  const std::string name = intl::isolate_first_strong(window.name);
  const std::string heading =
      intl::fill_placeholders(i18n::tr("Trackers to add to {name}, one address a line:"), {{"name", name}});
  (void)paint::label_with_tip(b.painter, b.text, b.at_x(11), b.at_y(21), heading, palette[theme::Role::text], b.at_x(449),
                              paint::full_text_id({"add-trackers-heading"}));
  const winui::EditResponse box =
      winui::multiline_edit({b.at_x(11), b.at_y(30), b.at_x(449), b.at_y(190)}, window.text, "add-trackers", true);
  static std::uint64_t focused_for = 0;
  if (focused_for != window.id) {
    winui::focus_edit_box(box);
    focused_for = window.id;
  }
  if (window.error) {
    (void)paint::label_with_tip(b.painter, b.text, b.at_x(11), b.at_y(208), *window.error, palette[theme::Role::error],
                                b.at_x(449), paint::full_text_id({"add-trackers-error"}));
    (void)winui::readable_text(widgets::mirror_rect({b.at_x(11), b.at_y(196), b.at_x(449), b.at_y(212)}),
                               "add-trackers-error", *window.error);
  }
  const auto ok = winui::button_caption(b.text, {b.at_x(294), b.at_y(218), b.at_x(367), b.at_y(239)}, "OK",
                                        winui::ButtonKind::default_button, b.scale);
  const auto cancel = winui::button_caption(b.text, {b.at_x(376), b.at_y(218), b.at_x(449), b.at_y(239)}, "Cancel",
                                            winui::ButtonKind::normal, b.scale);
  if (cancel.clicked || widgets::escape_pressed(widgets::current_input())) return false;
  if (ok.clicked) return true;
  return std::nullopt;
}

void run_add_trackers_window(app::App& app) {
  if (!app.add_trackers) return;
  const dialog::DialogRequest request = dialogs::dialog_request("add-trackers", "Add trackers", kTrackersWidth, kTrackersHeight);
  app::App* owner = &app;
  // OK with a bad list keeps the window open (an outcome would close it) and shows the message.
  const auto answer = dialog::show_dialog<bool>(
      request,
      [owner](dialog::BodyContext& b) -> std::optional<bool> {
        if (!owner->add_trackers) return std::nullopt;
        const auto got = add_trackers_body(b, *owner->add_trackers);
        if (got == true && !torrents::confirm_add_trackers(*owner, *owner->add_trackers)) return std::nullopt;
        return got;
      },
      false);
  if (answer) app.add_trackers.reset();
}

}  // namespace torrentdlg
