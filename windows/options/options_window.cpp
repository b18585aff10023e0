/*
 * Runs the Options window a frame at a time, for as long as the App's options_window slot holds a
 * form. Each call shows the window, whose body draws the tabs, the chosen page and the buttons,
 * then any sub-dialog the page asked for, and acts on the window's own answer last. Pages ask by
 * filling form.sub_dialog; clearing it again is what lets OK and Escape work.
 */
#include "windows/options/options_window.h"
#include "app/slots/window_slots.h"

#include <optional>
#include <string>

#include "app/actions/project_pages.h"
#include "app/options/options_open.h"
#include "process/process_values.h"
#include "texts/ui_language.h"
#include "store/launch.h"
#include "ui/widgets/keyboard.h"
#include "ui/widgets/mirror.h"
#include "windows/dialogs/body_parts.h"
#include "windows/dialogs/dialog_request.h"
#include "windows/options/option_pages.h"
#include "windows/options/page_tabs.h"
#include "windows/options/saveto_dialogs.h"

namespace options {
namespace {

constexpr std::string_view kOptionsId = "options";
constexpr float kWidth = 430, kHeight = 506;

enum class Outcome : std::uint8_t { cancel, ok };

void open_help() {
  if (process::offscreen()) return;
  launch::open_with_system(app::help_page_address("options", i18n::catalogue().language_code(i18n::current_language())));
}

// The open sub-dialog in its own window; its OK writes into the working settings.
void run_sub_dialog(app::OptionsForm& form) {
  if (!form.sub_dialog) return;
  const HostedSubDialog* hosted = sub_dialog(form.sub_dialog->id);
  // An id without a host must be dropped: left in place, the request would keep options_body busy,
  // and OK and Escape would stay blocked with no dialog to close.
  if (hosted == nullptr) {
    form.sub_dialog.reset();
    return;
  }
  // Runs before the height is worked out, since it may change the checks: three of them give 22 *
  // 3 + 120 = 186 pt. It must leave form.sub_dialog set, as the next lines read it.
  if (hosted->upkeep) hosted->upkeep(form);
  app::OptionsForm* owner = &form;
  const float height =
      hosted->height > 0 ? hosted->height : 22 * static_cast<float>(form.sub_dialog->checks.size()) + 120;
  const bool edits = hosted->edits != nullptr && hosted->edits(*form.sub_dialog);
  const auto answer = dialog::show_dialog<int>(
      dialogs::dialog_request(hosted->id, sub_dialog_title(hosted->id, edits), hosted->width, height),
      [owner, hosted](dialog::BodyContext& b) -> std::optional<int> {
        // The request can be gone by the time the body is drawn; 2 then closes the window as
        // Cancel does.
        if (!owner->sub_dialog) return 2;
        const int got = hosted->body(b, *owner->sub_dialog);
        return got == 0 ? std::nullopt : std::optional<int>(got);
      },
      2);
  // No answer means still open, so the request and its edits stay for the next frame.
  if (!answer) return;
  if (*answer == 1 && form.sub_dialog) hosted->apply(*form.sub_dialog, form.working);
  form.sub_dialog.reset();
}

std::optional<Outcome> options_body(dialog::BodyContext& b, app::App& app, app::OptionsForm& form) {
  // While a sub-dialog is open the pages stay usable, but OK, Enter and Escape wait for it.
  const bool busy =
      form.sub_dialog.has_value() || form.category_edit.has_value() || form.restore_asked || app.slots->pairing_window;
  widgets::MirrorScope span(b.x, b.at_x(kWidth), b.right_to_left);
  // The tabs come before the page, so a newly chosen page is drawn in this same frame.
  if (const std::optional<std::size_t> chosen = page_tabs(b, form.page)) form.page = *chosen;
  if (const PageBody body = page_body(page_key(form.page))) {
    PageContext page{.body = b, .form = form, .app = app};
    body(page);
  }
  const auto ok = dialogs::dialog_button(b, 269, 477, 73, "OK", winui::ButtonKind::default_button);
  const auto help = dialogs::dialog_button(b, 350, 477, 73, "Help", winui::ButtonKind::normal);
  // Handled ahead of the busy test, so Help opens even while a sub-dialog is up.
  if (help.clicked) open_help();
  if (busy) return std::nullopt;
  const widgets::FrameInput& in = widgets::current_input();
  // Escape is tested first: pressed in the same frame as OK or Enter, it wins and the edits are
  // dropped.
  if (widgets::escape_pressed(in)) return Outcome::cancel;
  if (ok.clicked || widgets::enter_pressed(in)) return Outcome::ok;
  return std::nullopt;
}

}  // namespace

void run_options_window(app::App& app) {
  if (!app.slots->options_window) return;
  const dialog::DialogRequest request = dialogs::dialog_request(kOptionsId, "Zaro Download Configuration", kWidth, kHeight);
  app::App* owner = &app;
  const auto outcome = dialog::show_dialog<Outcome>(
      request,
      [owner](dialog::BodyContext& b) -> std::optional<Outcome> {
        // The slot is tested again here because the body reads it when it is drawn, not when the
        // lambda is made.
        if (!owner->slots->options_window) return Outcome::cancel;
        return options_body(b, *owner, *owner->slots->options_window);
      },
      Outcome::cancel);
  // A sub-dialog a page opened in this frame shows in the same frame.
  if (app.slots->options_window) run_sub_dialog(*app.slots->options_window);
  // The slot is looked up anew for this call, as the sub-dialog's code has run since the last
  // test.
  if (app.slots->options_window) run_category_dialogs(app, *app.slots->options_window);
  // Confirming or cancelling waits until the dialogs above are done with the form.
  if (!outcome) return;
  if (*outcome == Outcome::ok) {
    app::confirm_options(app);
  } else {
    app::cancel_options(app);
  }
}

}  // namespace options
