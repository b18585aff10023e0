/*
 * Shows a yes-or-no question and hands a Yes to carry_out. The window is rebuilt from the request
 * each frame, and its height includes the growth kept under its id.
 */
#include "windows/dialogs/confirm_window.h"
#include "app/slots/window_slots.h"

#include <string>

#include "ui/widgets/dialog_state.h"
#include "windows/dialogs/confirmed_steps.h"
#include "windows/dialogs/dialog_request.h"

namespace dialogs {

std::optional<Answer> confirm_window(const app::ConfirmRequest& request) {
  const std::string id = "confirm-" + request.title;
  const float grown = grown_height(id).value_or(0);
  const dialog::DialogRequest r = dialog_request(id, request.title, 400, 96 + grown);
  const std::string question = request.message;
  const Answer default_answer = request.no_by_default ? Answer::no : Answer::yes;
  return dialog::show_dialog<Answer>(
      r,
      [question, id, grown, default_answer](dialog::BodyContext& b) -> std::optional<Answer> {
        // Answer::none means nothing was chosen yet; it becomes nullopt, which keeps the window
        // open.
        const Answer a = yes_no_body(b, question, id, grown, default_answer);
        if (a == Answer::none) return std::nullopt;
        return a;
      },
      Answer::no);
}

void run_confirm_window(app::App& app) {
  if (!app.slots->confirm) return;
  const auto answer = confirm_window(*app.slots->confirm);
  if (!answer) return;
  // The request is copied and the slot emptied before the step runs, so a question the step might
  // ask is not wiped afterwards.
  const app::ConfirmRequest request = *app.slots->confirm;
  app.slots->confirm.reset();
  if (*answer == Answer::yes) carry_out(app, request);
}

}  // namespace dialogs
