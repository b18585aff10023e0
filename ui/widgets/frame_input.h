#pragma once
// One frame's input of one window, as the controls ask it: key presses with their modifiers (a
// control may consume a press so that no control drawn later in the frame sees it), typed text,
// pointer presses and wheel turns. The window shell fills it from its events before each frame.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace widgets {

enum class Key : std::uint16_t {
  other,
  up, down, left, right,
  escape, tab, backspace, enter, space, insert, del, home, end, page_up, page_down,
  plus, equals, minus, menu,
  alt,  // either Alt key itself
  num0, num1, num2, num3, num4, num5, num6, num7, num8, num9,
  a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p, q, r, s, t, u, v, w, x, y, z,
  f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
};

struct Mods {
  bool alt = false, ctrl = false, shift = false, command = false;
  bool operator==(const Mods&) const = default;
};

struct KeyPress {
  Key key = Key::other;
  Mods mods;
  bool consumed = false;
};

enum class WheelUnit { line, page, point };
struct WheelEvent {
  float dy = 0;  // positive: away from the user (up)
  WheelUnit unit = WheelUnit::line;
  Mods mods;
};

struct FrameInput {
  std::vector<KeyPress> presses;  // in pressing order
  Mods held;                      // modifiers held in this frame
  std::vector<std::string> text;  // text events, in order
  // A clipboard read that answered since the last frame: its text, for the editor that asked.
  std::optional<std::string> paste;
  std::uint64_t paste_target = 0;
  bool cut = false;               // the shell saw a cut request (Shift+Delete)
  bool pointer_pressed = false;   // a button went down in this frame
  bool pointer_released = false;  // a button went up in this frame
  bool pointer_down = false;      // a button is held now
  // The window lost the keyboard in this frame, to another window or to another program's grab of
  // it: the keys still held were let go as it left (the toolkit's releases of them, at once or when
  // a grab ends, are no keys the person pressed here).
  bool focus_lost = false;
  // Where the press that is held (or ends in this frame) began, whichever frame that was in.
  std::optional<std::pair<float, float>> press_origin;
  std::optional<std::pair<float, float>> release_point;  // where a button went up in this frame
  std::vector<WheelEvent> wheel;

  void clear() { *this = FrameInput{}; }
  // The events of a drawn frame are spent; what is held (modifiers, a pointer button with the
  // point its press began at) carries on into the next frame until a release event says otherwise.
  void next_frame() {
    const Mods still = held;
    const bool down = pointer_down;
    const auto origin = pointer_down ? press_origin : std::nullopt;
    clear();
    held = still;
    pointer_down = down;
    press_origin = origin;
  }
};

// The input of the window being drawn; an empty record outside a frame. UI thread.
[[nodiscard]] FrameInput& current_input();
// The shell points it at each window's record while that window draws.
void set_current_input(FrameInput* input);

}  // namespace widgets
