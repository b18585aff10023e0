/*
 * Keeps a popup's focus timer, noted keys and keyboard position as UiState entries between frames.
 * The popup's window adds keys and its focus flag through note_popup_input; the owner's frame
 * takes the keys and feeds the focus into update_popup_state, which decides whether the popup
 * stays open, waits or has timed out.
 */
#include "ui/widgets/popup_state.h"

namespace widgets {
namespace {

constexpr double kFocusGrace = 0.4;

WidgetId kb_id(WidgetId popup) { return state_id("kb", popup); }
WidgetId keys_id(WidgetId popup) { return state_id("window-keys", popup); }
WidgetId focus_id(WidgetId popup) { return state_id("window-focus", popup); }

// The open-submenu index lives under the popup's own id, as a type of its own.
struct OpenSubmenu {
  std::uint32_t index = 0;
};

}  // namespace

PopupUpdate update_popup_state(UiState& ui, WidgetId window_id, std::uint64_t pass, bool focused, double now) {
  auto record = ui.get<PopupTiming>(window_id);
  PopupUpdate out;
  // A skipped pass means a new opening: with last_pass 10, pass 11 continues and pass 12 starts
  // afresh.
  if (!record || record->last_pass + 1 < pass) {
    record = PopupTiming{pass, pass, false, 0, focused};
    out.opened_now = true;
  } else if (focused) {
    record->had_focus = true;
    record->timing = false;
  } else if (record->had_focus) {
    // Only the first frame without focus sets the start. Lost at 10.0 s, the popup has 0.3 s left
    // at 10.1 and is timed out at 10.5.
    if (!record->timing) {
      record->since = now;
      record->timing = true;
    }
    const double elapsed = now - record->since;
    if (elapsed >= kFocusGrace) {
      out.state = PopupState::timed_out;
    } else {
      out.state = PopupState::waiting;
      out.seconds_left = kFocusGrace - elapsed;
    }
  } else {
    record->had_focus = false;
  }
  record->last_pass = pass;
  // Holds for a second call in the opening pass too.
  out.opened_now = record->first_pass == pass;
  ui.set(window_id, *record);
  return out;
}

void note_popup_input(UiState& ui, WidgetId popup, bool got_focus, const std::vector<Key>& keys) {
  if (got_focus) ui.set<bool>(focus_id(popup), true);
  if (keys.empty()) return;
  auto list = ui.get_or<std::vector<Key>>(keys_id(popup), {});
  list.insert(list.end(), keys.begin(), keys.end());
  ui.set(keys_id(popup), std::move(list));
}

std::vector<Key> take_window_keys(UiState& ui, WidgetId popup) {
  return ui.take<std::vector<Key>>(keys_id(popup)).value_or(std::vector<Key>{});
}

// The timing record stays; it goes stale once a pass goes by without an update.
void forget_popup_state(UiState& ui, WidgetId popup) {
  ui.remove<OpenSubmenu>(popup);
  ui.remove<PopupKeyboardState>(kb_id(popup));
}

void reset_popup_keys(UiState& ui, WidgetId popup, std::optional<std::pair<float, float>> point, WidgetId dismissal_key) {
  forget_popup_state(ui, popup);
  if (point) ui.set(dismissal_key, *point);
}

void mark_keyboard_opened(UiState& ui, WidgetId popup, std::uint32_t index) {
  ui.set(popup, OpenSubmenu{index});
  // The 0 is a set value for in_submenu, not its empty state.
  ui.set(kb_id(popup), PopupKeyboardState{index, 0});
}

}  // namespace widgets
