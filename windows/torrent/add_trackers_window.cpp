/*
 * Draws the window where tracker addresses for a torrent are typed, and carries its answer back to
 * the app. While the add_trackers slot holds a form, run_add_trackers_window shows the dialog,
 * whose callback draws the form through add_trackers_body and passes an OK on to
 * torrents::confirm_add_trackers. The typed text, the error and the keyboard flags live in that
 * form, so they last from frame to frame; emptying the slot ends the window.
 */
#include "windows/torrent/add_trackers_window.h"
#include "app/slots/window_slots.h"

#include <algorithm>

#include "texts/ui_language.h"
#include "app/torrent/add_trackers.h"
#include "i18n/catalogue.h"
#include "i18n/placeholders.h"
#include "ui/controls/button.h"
#include "ui/controls/edit_focus.h"
#include "ui/controls/multiline_edit.h"
#include "ui/paint/full_text.h"
#include "ui/paint/text_painters.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/keyboard.h"
#include "ui/widgets/mirror.h"
#include "windows/dialogs/body_parts.h"
#include "windows/dialogs/dialog_request.h"

namespace torrentdlg {
namespace {

// In the body's points. The x positions in the body are fixed numbers laid out for this width
// (texts run from 14 to 446, 14 short of 460), so a new width needs them changed too.
constexpr float kTrackersWidth = 460, kTrackersHeight = 250;

}  // namespace

std::optional<bool> add_trackers_body(dialog::BodyContext& b, app::AddTrackersWindow& window) {
  widgets::MirrorScope span(b.x, b.at_x(kTrackersWidth), b.right_to_left);
  const theme::ThemePalette& palette = theme::current_palette();
  // The name may run in the other direction than the heading around it; isolated, it cannot
  // reorder the words beside it.
  const std::string name = intl::isolate_first_strong(window.name);
  const std::string heading =
      intl::fill_placeholders(i18n::tr("Trackers to add to {name}, one address a line:"), {{"name", name}});
  (void)paint::label_with_tip(b.painter, b.text, b.at_x(14), b.at_y(24), heading, palette[theme::Role::text], b.at_x(446),
                              paint::full_text_id({"add-trackers", "1"}));
  (void)dialogs::record_text({b.at_x(14), b.at_y(12), b.at_x(446), b.at_y(28)}, heading);
  // Copied before the edit box gets window.text to change, so that the comparison below can tell
  // an edit.
  const std::string before = window.text;
  const winui::EditResponse box =
      winui::multiline_edit({b.at_x(14), b.at_y(32), b.at_x(446), b.at_y(172)}, window.text, "add-trackers", true);
  // The keyboard goes to the box once for each form, so that a second form takes it too.
  if (!window.focus_given) {
    winui::focus_edit_box(box);
    window.focus_given = true;
  }
  // An edit after a refused list takes its message away; the hint shows again.
  if (box.changed || window.text != before) window.error.reset();
  const std::string note = window.error ? *window.error : std::string(i18n::tr("Kept with the torrent, after the trackers it has."));
  const std::size_t lines = paint::wrapped_text(b.painter, b.text, b.at_x(14), b.at_y(190), note,
                                                palette[window.error ? theme::Role::error : theme::Role::text_muted],
                                                b.at_x(446), b.pt(14), i18n::catalogue().language_code(i18n::current_language()),
                                                b.right_to_left);
  // Height of the wrapped lines after the first, 14 points each: two lines give 14, so the
  // recorded area ends at 207. The max keeps a count of 0 from wrapping round in the unsigned
  // subtraction.
  const float last_line = 14 * static_cast<float>(std::max<std::size_t>(lines, 1) - 1);
  (void)dialogs::record_text({b.at_x(14), b.at_y(179), b.at_x(446), b.at_y(193 + last_line)}, note);
  const auto ok = winui::button_caption(b.text, {b.at_x(288), b.at_y(218), b.at_x(365), b.at_y(239)}, "OK",
                                        winui::ButtonKind::default_button, b.scale);
  const auto cancel = winui::button_caption(b.text, {b.at_x(371), b.at_y(218), b.at_x(448), b.at_y(239)}, "Cancel",
                                            winui::ButtonKind::normal, b.scale);
  // Cancel and Escape are tested before OK, so they win if both arrive in one frame.
  if (cancel.clicked || widgets::escape_pressed(widgets::current_input())) return false;
  if (ok.clicked) return true;
  return std::nullopt;
}

void run_add_trackers_window(app::App& app) {
  if (!app.slots->add_trackers) return;
  const dialog::DialogRequest request = dialogs::dialog_request("add-trackers", "Add trackers", kTrackersWidth, kTrackersHeight);
  app::App* owner = &app;
  // OK with a bad list keeps the window open (an outcome would close it) and shows the message.
  const auto answer = dialog::show_dialog<bool>(
      request,
      [owner](dialog::BodyContext& b) -> std::optional<bool> {
        // The body dereferences the slot, so it is tested again here, inside the callback.
        if (!owner->slots->add_trackers) return std::nullopt;
        const auto got = add_trackers_body(b, *owner->slots->add_trackers);
        // Only true reaches the check; Cancel's false skips it and goes straight out as the
        // answer.
        if (got == true && !torrents::confirm_add_trackers(*owner, *owner->slots->add_trackers)) return std::nullopt;
        return got;
      },
      false);
  // True and false both empty the slot: after OK, confirm_add_trackers has already accepted the
  // form.
  if (answer) {
    app.slots->add_trackers.reset();
    return;
  }
  // Each new form (another torrent's, in the window already open) takes the keyboard.
  if (app.slots->add_trackers && !app.slots->add_trackers->raised) app.slots->add_trackers->raised = dialog::bring_dialog_forward("add-trackers");
}

}  // namespace torrentdlg
