#pragma once
// The keyboard and focus state of an open popup window (menus, combo lists), kept in the owner
// window's UI state between frames. UI thread.
#include <cstdint>
#include <optional>
#include <vector>

#include "ui/widgets/frame_input.h"
#include "ui/widgets/ui_state.h"

namespace widgets {

struct PopupKeyboardState {
  std::optional<std::uint32_t> highlighted;  // all ones: not chosen yet
  std::optional<std::uint32_t> in_submenu;
  bool operator==(const PopupKeyboardState&) const = default;
};
inline constexpr std::uint32_t kNotChosen = 0xFFFFFFFFu;

struct PopupTiming {
  std::uint64_t first_pass = 0, last_pass = 0;
  bool timing = false;
  double since = 0;
  bool had_focus = false;
};

enum class PopupState : std::uint8_t { open = 0, waiting = 1, timed_out = 2 };
struct PopupUpdate {
  bool opened_now = false;
  PopupState state = PopupState::open;
  double seconds_left = 0;
};
// One frame of the focus timer: once the owner or the popup had the focus during this opening,
// the popup closes 0.4 s after both lost it.
PopupUpdate update_popup_state(UiState& ui, WidgetId window_id, std::uint64_t pass, bool focused, double now);

// Keys pressed in the popup's own window, handed to the owner's next frame.
void note_popup_input(UiState& ui, WidgetId popup_id, bool got_focus, const std::vector<Key>& keys);
[[nodiscard]] std::vector<Key> take_window_keys(UiState& ui, WidgetId popup_id);
void forget_popup_state(UiState& ui, WidgetId popup_id);
// As forget, and remembers where the dismissing click went so it doesn't reopen the list.
void reset_popup_keys(UiState& ui, WidgetId popup_id, std::optional<std::pair<float, float>> point,
                      WidgetId dismissal_key);
void mark_keyboard_opened(UiState& ui, WidgetId popup_id, std::uint32_t index);

}  // namespace widgets
