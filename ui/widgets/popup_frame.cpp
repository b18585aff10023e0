/*
 * Runs a popup from inside its owner's frame: the owner's keys are consumed there and handed to
 * the popup, which then closes on a time-out or a dismissal. A frame calls hold_keys_for_popup,
 * then begin_popup_frame, draws the popup's window and calls end_popup_frame. What passes between
 * these steps and frames lies in the owner's UiState, so they must all get the same one.
 */
#include "ui/widgets/popup_frame.h"

#include "ui/widgets/keyboard.h"

namespace widgets {
namespace {

WidgetId popup_opener_id(WidgetId popup) { return state_id("opener", popup); }
// Must be the same key text as focus_id in popup_state.cpp, through which note_popup_input sets
// the flag.
WidgetId popup_focus_id(WidgetId popup) { return state_id("window-focus", popup); }
WidgetId shown_pass_id() { return state_id("popup-shown-pass"); }
WidgetId held_keys_id() { return state_id("popup-held-keys"); }

bool popup_key(const KeyPress& p) { return !p.consumed && !p.mods.ctrl && !p.mods.command; }

}  // namespace

WidgetId dismissed_at_id(std::uint64_t viewport_id) { return state_id("popup-dismissed-at", viewport_id); }

void hold_keys_for_popup(UiState& ui, FrameInput& owner_input, std::uint64_t pass) {
  // Keys held for a popup that was then not drawn are dropped, or a later popup would act on them.
  ui.remove<std::vector<KeyPress>>(held_keys_id());
  const std::optional<std::uint64_t> shown = ui.get<std::uint64_t>(shown_pass_id());
  // A popup shown in pass 41 gets the keys of pass 42; if it isn't drawn in 42, those of 43 stay
  // with the owner.
  if (!shown || *shown + 1 != pass) return;
  std::vector<KeyPress> held;
  for (KeyPress& p : owner_input.presses) {
    if (!popup_key(p)) continue;
    held.push_back(p);
    p.consumed = true;
  }
  if (!held.empty()) ui.set(held_keys_id(), std::move(held));
}

PopupFrame begin_popup_frame(UiState& ui, FrameInput& owner_input, WidgetId popup_id) {
  PopupFrame frame;
  ui.set<std::uint64_t>(shown_pass_id(), pass_number());
  std::vector<KeyPress> presses = ui.take<std::vector<KeyPress>>(held_keys_id()).value_or(std::vector<KeyPress>{});
  for (KeyPress& p : owner_input.presses) {
    if (!popup_key(p)) continue;
    p.consumed = true;
    presses.push_back(p);
  }
  for (const KeyPress& p : presses) {
    frame.keys.push_back(p.key);
    if (p.key == Key::escape) frame.owner_escape = true;
  }
  // An Escape noted by the popup's own window reaches the caller in keys only and doesn't set
  // owner_escape.
  const std::vector<Key> noted = take_window_keys(ui, popup_id);
  frame.keys.insert(frame.keys.end(), noted.begin(), noted.end());
  ui.set<bool>(popup_focus_id(popup_id), false);
  return frame;
}

PopupFrameEnd end_popup_frame(UiState& ui, const PopupFrame& frame, const FrameInput& owner_input, WidgetId popup_id,
                              WidgetId window_id, std::uint64_t viewport_id, std::uint64_t pass, bool owner_focused,
                              double now) {
  const bool focused = owner_focused || ui.get_or<bool>(popup_focus_id(popup_id), false);
  const PopupUpdate update = update_popup_state(ui, window_id, pass, focused, now);
  PopupFrameEnd end;
  if (update.state == PopupState::waiting) end.repaint_after = update.seconds_left;
  // The press that opened the popup can still be in this frame's input and would close it at once.
  if (update.opened_now) return end;
  const bool dismissed = frame.owner_escape || escape_pressed(owner_input) || owner_input.pointer_pressed;
  if (update.state != PopupState::timed_out && !dismissed) return end;
  end.close = true;
  // A dismissal in the very frame the timer runs out counts as a dismissal.
  end.timed_out = update.state == PopupState::timed_out && !dismissed;
  end.repaint_after.reset();
  // Stays empty when Escape or the timer closed the popup, so no dismissal point is stored.
  const std::optional<std::pair<float, float>> point =
      owner_input.pointer_pressed ? owner_input.press_origin : std::nullopt;
  reset_popup_keys(ui, popup_id, point, dismissed_at_id(viewport_id));
  end.opener = ui.take<WidgetId>(popup_opener_id(popup_id));
  return end;
}

void set_popup_opener(UiState& ui, WidgetId popup_id, WidgetId opener) { ui.set<WidgetId>(popup_opener_id(popup_id), opener); }

std::optional<WidgetId> close_popup_by_keyboard(UiState& ui, WidgetId popup_id) {
  forget_popup_state(ui, popup_id);
  return ui.take<WidgetId>(popup_opener_id(popup_id));
}

}  // namespace widgets
