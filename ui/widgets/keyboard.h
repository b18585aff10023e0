#pragma once
// The keyboard questions every window asks alike, each on one frame's input. "Pressed" leaves the
// press in the input; "consume" removes every matching press, so later controls don't see it.
#include <cstdint>
#include <string>

#include "ui/widgets/frame_input.h"

namespace widgets {

struct Shortcut {
  Mods mods;
  Key key = Key::other;
};
// A press matches when it is the key, carries Alt and Shift where the shortcut has them, and
// carries Ctrl exactly when the shortcut has Ctrl.
[[nodiscard]] bool matches(const KeyPress& press, const Shortcut& s);
bool consume(FrameInput& in, const Shortcut& s);
[[nodiscard]] bool pressed(const FrameInput& in, Key key);

[[nodiscard]] bool enter_pressed(const FrameInput& in);  // no modifier held
[[nodiscard]] bool escape_pressed(const FrameInput& in);
[[nodiscard]] bool enter_or_escape(const FrameInput& in);
[[nodiscard]] bool dismiss_requested(const FrameInput& in);
bool key_pressed(FrameInput& in, Key key);  // consumes (no modifiers, key)
void consume_keys(FrameInput& in, std::initializer_list<Key> keys);

struct TabSwitch {
  bool next = false, previous = false;
};
TabSwitch tab_switch_keys(FrameInput& in);
bool context_menu_key(FrameInput& in);
bool dropdown_key(FrameInput& in);
bool tab_keys(FrameInput& in);
bool rename_keys(FrameInput& in);

struct ListMove {
  bool moved = false;
  std::int64_t row = 0;
  bool alt = false, command = false;
};
[[nodiscard]] ListMove list_nav_keys(const FrameInput& in, bool has_selection, std::int64_t selected,
                                     std::int64_t first_visible, std::int64_t page_rows, std::int64_t last_row);
[[nodiscard]] double scroll_keys(const FrameInput& in, double page, double whole, double offset);

struct Zoom {
  bool changed = false;
  int percent = 100;
};
Zoom zoom_keys(FrameInput& in, int current_percent);

[[nodiscard]] std::string typed_text(const FrameInput& in);
[[nodiscard]] float sum_wheel_events(const FrameInput& in, float lines_per_notch, float page, float point_step);
// A navigation key (arrows, Tab, Enter, Space, Home, End, Page Up/Down, F6) was pressed, and
// whether a pointer button went down: what turns the focus marks on and off.
struct NavOrPress {
  bool navigation = false, pointer = false;
};
[[nodiscard]] NavOrPress nav_key_or_press(const FrameInput& in);
// The keyboard-in-use flag after this frame: set by a navigation key, cleared by a pointer press.
[[nodiscard]] bool keyboard_in_use_after(bool before, const FrameInput& in);

}  // namespace widgets
