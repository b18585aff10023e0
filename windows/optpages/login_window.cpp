/*
 * Shows the dialog for one login while the login_edit slot is filled and the Options window is
 * open. The body edits the texts in that slot directly and gives no answer until the user confirms
 * or cancels; run_login_window then writes the entry to the working logins or leaves them alone,
 * and empties the slot in both cases.
 */
#include "windows/optpages/login_window.h"

#include "app/app.h"
#include "app/slots/window_slots.h"
#include "texts/ui_language.h"
#include "ui/controls/edit_box.h"
#include "ui/controls/edit_focus.h"
#include "ui/paint/full_text.h"
#include "ui/widgets/keyboard.h"
#include "ui/widgets/mirror.h"
#include "windows/dialogs/body_parts.h"
#include "windows/dialogs/dialog_request.h"

namespace optpages {
namespace {

constexpr float kLoginWidth = 300, kLoginHeight = 150;

// A caption ending at x 70 and its box; the box is named by the caption without its colon.
winui::EditResponse row(dialog::BodyContext& b, float top, std::string_view english, std::string& text, bool password) {
  const std::string_view caption = i18n::tr(english);
  (void)paint::label_clipped(b.painter, b.text, b.at_x(70), b.at_y(top + 14), caption, dialogs::text_colour());
  const auto box = winui::edit_box({b.at_x(78), b.at_y(top), b.at_x(288), b.at_y(top + 23)}, text, true, false, password);
  dialogs::name_last_control(caption.substr(0, caption.find_last_not_of(": ") + 1));
  return box;
}

// True for OK, false for cancel, nothing while the dialog stays open.
std::optional<bool> login_body(dialog::BodyContext& b, app::LoginEdit& edit) {
  widgets::MirrorScope span(b.x, b.at_x(kLoginWidth), b.right_to_left);
  const auto site = row(b, 12, "Site/path:", edit.site, false);
  // Done once per opening: repeated each frame, it would pull the focus back from the other two
  // boxes.
  if (!edit.focus_done) {
    winui::focus_edit_box(site);
    edit.focus_done = true;
  }
  (void)row(b, 43, "User:", edit.user, false);
  (void)row(b, 74, "Password:", edit.password, true);
  // Asked after the three boxes, so text entered in this frame already counts for the button and
  // for Enter.
  const bool complete = app::login_complete(edit);
  const auto ok = dialogs::dialog_button(b, 136, 117, 73, "OK",
                                         complete ? winui::ButtonKind::default_button : winui::ButtonKind::disabled);
  const auto cancel = dialogs::dialog_button(b, 215, 117, 73, "Cancel", winui::ButtonKind::normal);
  const widgets::FrameInput& in = widgets::current_input();
  // Cancel comes first, so Escape wins if both keys arrive in one frame. Enter does nothing while
  // the login is incomplete, just like the disabled button.
  if (cancel.clicked || widgets::escape_pressed(in)) return false;
  if (complete && (ok.clicked || widgets::enter_pressed(in))) return true;
  return std::nullopt;
}

}  // namespace

void run_login_window(app::App& app) {
  if (!app.slots->login_edit) return;
  // A login has nowhere to go without the Options window's working copy, so its texts are dropped.
  if (!app.slots->options_window) {
    app.slots->login_edit.reset();
    return;
  }
  app::App* owner = &app;
  // Titled by what OK does: an entry removed from the page meanwhile is added anew.
  const bool edits = app.slots->login_edit->index.has_value();
  const dialog::DialogRequest request =
      dialogs::dialog_request("opt-login", edits ? "Edit login" : "New login", kLoginWidth, kLoginHeight);
  const auto ended = dialog::show_dialog<bool>(
      request,
      [owner](dialog::BodyContext& b) -> std::optional<bool> {
        if (!owner->slots->login_edit) return false;
        return login_body(b, *owner->slots->login_edit);
      },
      false);
  if (!ended) return;
  if (*ended && app.slots->options_window) app::apply_login(*app.slots->login_edit, app.slots->options_window->working.site_logins);
  app.slots->login_edit.reset();
}

}  // namespace optpages
