/*
 * Shows the power countdown on each call while `app.power_deadline` is set, and carries out its
 * result. The body works from the time left, paints the text and buttons, and gives an answer, or
 * none while the countdown goes on. `run_turn_off_window` then starts the action or clears the
 * deadline, and tests the clock itself for the case where the body gives no answer.
 */
#include "windows/dialogs/turn_off_window.h"

#include <chrono>
#include <optional>
#include <string>

#include "app/queues/power_countdown.h"
#include "texts/number_texts.h"
#include "texts/ui_language.h"
#include "i18n/placeholders.h"
#include "ui/controls/button_positions.h"
#include "ui/widgets/keyboard.h"
#include "ui/widgets/mirror.h"
#include "ui/window/window_shell.h"
#include "windows/dialogs/body_parts.h"
#include "windows/dialogs/dialog_request.h"

namespace dialogs {
namespace {

constexpr float kTurnOffWidth = 374, kTurnOffHeight = 100;

enum class TurnOffAnswer : std::uint8_t { turn_off, cancel };

// The line that counts down, in the form the language's plural rules give `n` seconds: the last
// second read "in 1 seconds".
std::string countdown_line(store::PowerAction kind, std::uint64_t n) {
  const auto form = [n](std::string_view one, std::string_view other) {
    return i18n::catalogue().translate_plural(i18n::current_language(), n, one, other);
  };
  switch (kind) {
    case store::PowerAction::sleep:
      return form("The computer will go to sleep in {n} second.", "The computer will go to sleep in {n} seconds.");
    case store::PowerAction::hibernate:
      return form("The computer will hibernate in {n} second.", "The computer will hibernate in {n} seconds.");
    // Leaves the switch for the return below it, which also serves a value outside the
    // enumerators, so that a string comes back on each path.
    case store::PowerAction::shut_down: break;
  }
  return form("The computer will shut down in {n} second.", "The computer will shut down in {n} seconds.");
}

std::optional<TurnOffAnswer> turn_off_body(dialog::BodyContext& b, store::PowerAction kind,
                                           std::chrono::steady_clock::duration remaining) {
  // Named so that it lives until the body returns: an unnamed temporary would end at its
  // semicolon, before anything is painted.
  widgets::MirrorScope span(b.x, b.at_x(kTurnOffWidth), b.right_to_left);
  paint_line(b, 11, 21, i18n::tr("The download queue is done."));
  paint_line(b, 11, 34, countdown_line(kind, app::countdown_seconds(remaining)));
  // Enter means the default button, Cancel, even while "Turn off now" has the focus: it is taken
  // before the buttons, so the focused one never sees it as its own press.
  widgets::FrameInput& in = widgets::current_input();
  // Kept in a variable because the key is consumed on the next line, while the answer is only
  // chosen after the buttons are drawn.
  const bool enter = widgets::enter_pressed(in);
  if (enter) widgets::consume_keys(in, {widgets::Key::enter});
  constexpr winui::DesignedButton kRow[] = {{"Turn off now", 94, 90}, {"Cancel", 194, 73}};
  const auto placed = winui::fit_button_positions(b.text.measure(), kRow, 10, 11, 200, 1 / b.scale);
  const auto now = dialog_button(b, placed[0].x, 63, placed[0].width, "Turn off now", winui::ButtonKind::normal);
  const auto cancel = dialog_button(b, placed[1].x, 63, placed[1].width, "Cancel", winui::ButtonKind::default_button);
  // Cancelling is tested before the time, so Escape pressed in the very frame that reaches zero
  // still makes the body answer `cancel`.
  if (cancel.clicked || widgets::escape_pressed(in) || enter) return TurnOffAnswer::cancel;
  if (now.clicked || remaining <= std::chrono::steady_clock::duration::zero()) return TurnOffAnswer::turn_off;
  return std::nullopt;
}

}  // namespace

void run_turn_off_window(app::App& app) {
  if (!app.power_deadline) return;
  window::repaint_after(std::chrono::milliseconds(250));
  const dialog::DialogRequest request = dialog_request("turn-off", "Zaro Download", kTurnOffWidth, kTurnOffHeight);
  // Copied out of the app and captured by value, so the body does not read `power_deadline` while
  // the dialog runs.
  const store::PowerAction kind = app.power_deadline->kind;
  const auto deadline = app.power_deadline->deadline;
  const auto steady = app.clocks.steady;
  const auto answer = dialog::show_dialog<TurnOffAnswer>(
      request,
      [kind, deadline, steady](dialog::BodyContext& b) -> std::optional<TurnOffAnswer> {
        // A deadline already past gives zero rather than a negative time, and zero is enough for
        // the body to answer `turn_off`.
        return turn_off_body(b, kind, std::max(deadline - steady(), std::chrono::steady_clock::duration::zero()));
      },
      TurnOffAnswer::cancel);
  // A countdown whose window draws no frames (the program's windows hidden) still runs out.
  const bool overdue = app.clocks.steady() >= deadline + std::chrono::seconds(1);
  // Without an answer the deadline stays set for the next call. With a deadline at 10.0 s, a call
  // at 10.4 s still leaves the matter to the body, and one at 11.0 s goes on without it.
  if (!answer && !overdue) return;
  // `overdue` has to come first: when it is false, the return above has made sure that `answer`
  // holds a value to read.
  if (overdue || *answer == TurnOffAnswer::turn_off) {
    app::turn_off_now_with_notice(app);
  } else {
    // Clearing the deadline is what drops the action, as the next call then returns at its first
    // line.
    app.power_deadline.reset();
  }
}

}  // namespace dialogs
