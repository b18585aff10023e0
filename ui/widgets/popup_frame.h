#pragma once
// One frame of a popup window (menu, drop-down list) as its owner runs it: the keys the popup acts
// on, the focus timer and the rules that close it. Between begin_popup_frame and end_popup_frame
// the caller draws the popup's own window, whose items call note_popup_input. UI thread.
#include <cstdint>
#include <optional>
#include <vector>

#include "ui/widgets/frame_input.h"
#include "ui/widgets/popup_state.h"
#include "ui/widgets/ui_state.h"

namespace widgets {

struct PopupFrame {
  // The owner's presses of this frame without Ctrl or Command, then those the popup's window noted
  // in the previous frame; in pressing order. They drive the popup's navigation and type-ahead.
  std::vector<Key> keys;
  bool owner_escape = false;  // Escape was pressed in the owner's window
};

// Takes the popup's keys out of the owner's input, so no control of the owner acts on them, and
// clears the flag the popup's window sets while it has the focus.
PopupFrame begin_popup_frame(UiState& ui, FrameInput& owner_input, WidgetId popup_id);

// At the start of the owner's frame, before any of its controls reads a key: while a popup of the
// window was open in the previous frame, the frame's keys (those without Ctrl or Command) are the
// popup's, kept aside for its begin_popup_frame. Escape with a combo's list open closes the list
// and not the dialog, Enter chooses a row and does not press the dialog's default button.
void hold_keys_for_popup(UiState& ui, FrameInput& owner_input, std::uint64_t pass);

struct PopupFrameEnd {
  bool close = false;
  bool timed_out = false;               // closed: neither the popup nor its owner had the keyboard
  std::optional<double> repaint_after;  // seconds, while the focus timer runs
  std::optional<WidgetId> opener;       // gets the keyboard focus back on closing
};

// After the popup's window was drawn: runs the focus timer and closes on its time-out, on Escape
// or on a pointer press in the owner's window, never in the frame the popup opened. A closing
// press is kept under ("popup-dismissed-at", viewport id) so it doesn't reopen the list.
PopupFrameEnd end_popup_frame(UiState& ui, const PopupFrame& frame, const FrameInput& owner_input, WidgetId popup_id,
                              WidgetId window_id, std::uint64_t viewport_id, std::uint64_t pass, bool owner_focused,
                              double now);

// The widget that opened the popup, to get the focus back when it closes.
void set_popup_opener(UiState& ui, WidgetId popup_id, WidgetId opener);
// The popup's navigation closed it: its keyboard state goes and the opener is handed back.
std::optional<WidgetId> close_popup_by_keyboard(UiState& ui, WidgetId popup_id);

[[nodiscard]] WidgetId dismissed_at_id(std::uint64_t viewport_id);

}  // namespace widgets
