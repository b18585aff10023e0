#pragma once
// The keyboard questions every window asks alike, each on one frame's input. "Pressed" leaves the
// press in the input; "consume" removes every matching press, so later controls don't see it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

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
[[nodiscard]] bool escape_or_enter(const FrameInput& in);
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

// The main window's Ctrl+F, F3 and Ctrl+N, each consumed and answered on its own.
struct MainShortcuts {
  bool find = false, find_next = false, add_address = false;
};
MainShortcuts main_shortcuts(FrameInput& in);

// Delete removes the selected downloads; Shift+Delete (which the shell also reports as a cut)
// removes them with their files.
struct DeleteKeys {
  bool remove = false, with_files = false;
};
[[nodiscard]] DeleteKeys delete_keys(const FrameInput& in);

// The download list's commands: the context menu (Menu key, Shift+F10), open (Enter alone),
// properties (Alt+Enter) and Space.
struct ListCommands {
  bool context_menu = false, open = false, properties = false, space = false;
};
[[nodiscard]] ListCommands list_command_keys(const FrameInput& in);

struct LanguageListKeys {
  bool up = false, down = false, page_up = false, page_down = false;
  bool first = false, last = false;  // Ctrl+Home, Ctrl+End
  bool enter = false, escape = false;
};
[[nodiscard]] LanguageListKeys language_list_keys(const FrameInput& in);

// The time picker's input: the first ASCII digit or letter typed (-1 when none), steps up/down
// from the arrows (and the wheel when allowed), steps right/left from the arrows.
struct PickerKeys {
  int typed = -1;
  int vertical = 0, horizontal = 0;
};
[[nodiscard]] PickerKeys picker_keys(const FrameInput& in, bool wheel_allowed);

// What the menu bar needs of one frame: whether Alt is held and whether the Alt key itself went
// down (a tap may begin and end within one frame), whether another key or a pointer button went
// down or the window lost the keyboard (so a lone Alt release doesn't open the menu), the access letter typed with Alt, F10 alone
// and Ctrl+F2.
struct MenubarKeys {
  bool alt_held = false;
  bool alt_pressed = false;
  bool other_key = false;
  std::string letter;
  bool f10_alone = false;
  bool ctrl_f2 = false;
};
[[nodiscard]] MenubarKeys menubar_alt_keys(const FrameInput& in);
// Whether a text event of this frame came from a letter or digit key pressed with Alt (and neither
// Ctrl nor Command): an access key, which presses its control and types nothing. AltGr's own
// characters differ from their key's letter and stay typed text.
[[nodiscard]] bool access_chord_text(const FrameInput& in, std::string_view text);
// While Alt is held, removes the first text event that is the control's access key (given in
// lower case); true when one was removed.
bool access_key_typed(FrameInput& in, std::string_view access_key);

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
// The download list's type-ahead: the text is held back only while Alt or Command is held.
[[nodiscard]] std::string list_typed_text(const FrameInput& in);
[[nodiscard]] std::optional<std::string> pasted_text(const FrameInput& in);
// Where this frame's press started, when a button is down and that point lies in the rectangle
// (edges included).
[[nodiscard]] std::optional<std::pair<float, float>> press_origin_in(const FrameInput& in, float min_x, float min_y,
                                                                     float max_x, float max_y);
[[nodiscard]] bool pointer_pressed_or_released(const FrameInput& in);
// A click on the rectangle (edges included): a button went up over it in this frame and the press
// it ends began on it. A press held for any time, over any number of frames, still clicks.
[[nodiscard]] bool clicked_in(const FrameInput& in, float min_x, float min_y, float max_x, float max_y);
[[nodiscard]] float sum_wheel_events(const FrameInput& in, float lines_per_notch, float page, float point_step);
// A navigation key (arrows, Tab, Enter, Space, Home, End, Page Up/Down, F6) was pressed, and
// whether a pointer button went down: what turns the focus marks on and off.
struct NavOrPress {
  bool navigation = false, pointer = false;
};
[[nodiscard]] NavOrPress nav_key_or_press(const FrameInput& in);
// The Alt key itself, or a key that walks the controls (Tab, an arrow, F6): the keyboard is in
// use, and from then on the access keys are shown underlined (set_keyboard_cues).
[[nodiscard]] bool cue_keys(const FrameInput& in);
// The keyboard-in-use flag after this frame: set by a navigation key, cleared by a pointer press.
[[nodiscard]] bool keyboard_in_use_after(bool before, const FrameInput& in);

}  // namespace widgets
