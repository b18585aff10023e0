/*
 * Shows the pending queue pick in a dialog that edits it in place, then passes it to
 * answer_queue_pick or cancel_queue_pick. The body writes the chosen queue and the check box back
 * every frame, so they last between frames and are ready when OK comes. The callback works through
 * a pointer to the optional slot, so a slot found empty closes the window instead of being
 * dereferenced.
 */
#include "windows/dialogs/queue_pick_window.h"
#include "app/slots/window_slots.h"

#include <optional>

#include "app/queues/queue_pick.h"
#include "texts/ui_language.h"
#include "ui/controls/combo_box.h"
#include "ui/paint/full_text.h"
#include "ui/widgets/keyboard.h"
#include "ui/widgets/mirror.h"
#include "windows/dialogs/body_parts.h"
#include "windows/dialogs/dialog_request.h"

namespace dialogs {
namespace {

constexpr float kPickWidth = 340, kPickHeight = 110;

std::optional<bool> queue_pick_body(dialog::BodyContext& b, app::QueuePick& pick) {
  widgets::MirrorScope span(b.x, b.at_x(kPickWidth), b.right_to_left);
  // Ends at x = 92, cut at its start when it does not fit; the combo box takes its name from it.
  const std::string_view caption = i18n::tr("Add to queue:");
  (void)paint::label_clipped(b.painter, b.text, b.at_x(92), b.at_y(26), caption, text_colour());
  // name_last_control names the control made last, so no other control may come between it and the
  // combo box. "Add to queue:" gives the name "Add to queue".
  const auto chosen = winui::combo_box(b.text, {b.at_x(100), b.at_y(12), b.at_x(328), b.at_y(33)}, pick.names,
                                       pick.index, !pick.names.empty(), "queue-pick", b.scale);
  // Named by its whole caption, also when the caption is cut on the screen.
  name_last_control(caption.substr(0, caption.find_last_not_of(": ") + 1));
  pick.index = chosen.selected;
  (void)dialog_check(b, 100, 44, pick.start_now, "Start the queue now");
  const auto ok = dialog_button(b, 174, 78, 73, "OK", winui::ButtonKind::default_button);
  const auto cancel = dialog_button(b, 255, 78, 73, "Cancel", winui::ButtonKind::normal);
  const widgets::FrameInput& in = widgets::current_input();
  // Cancel and Escape win over OK and Enter in the same frame.
  if (cancel.clicked || widgets::escape_pressed(in)) return false;
  if (ok.clicked || widgets::enter_pressed(in)) return true;
  return std::nullopt;
}

}  // namespace

void run_queue_pick_window(app::App& app) {
  if (!app.slots->queue_pick) return;
  const dialog::DialogRequest request = dialog_request("queue-pick", "Download later", kPickWidth, kPickHeight);
  std::optional<app::QueuePick>* slot = &app.slots->queue_pick;
  const auto ok = dialog::show_dialog<bool>(
      request,
      [slot](dialog::BodyContext& b) -> std::optional<bool> {
        if (!*slot) return false;
        return queue_pick_body(b, **slot);
      },
      false);
  // No answer yet: the pick stays in its slot for the next frame.
  if (!ok) return;
  if (*ok) {
    // True comes only from queue_pick_body, which runs only with a filled slot, so the pick can be
    // read here.
    app::answer_queue_pick(app, app.slots->queue_pick->index, app.slots->queue_pick->start_now);
  } else {
    app::cancel_queue_pick(app);
  }
}

}  // namespace dialogs
