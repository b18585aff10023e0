#pragma once
// Held controls repeat: a press fires at once, again after 0.4 s and then every 0.05 s while the
// pointer button stays down and the pointer stays on the control. The scroll bar's arrows and track
// and the spin boxes' up-down buttons use it. UI thread, inside a toolkit window.
#include <cstdint>
#include <optional>

namespace winui {

inline constexpr double kRepeatDelay = 0.4, kRepeatInterval = 0.05;

// One frame's schedule. `stored`: when the next repeat is due (seconds), none before the press.
struct RepeatStep {
  bool fire = false;
  std::optional<double> next;  // what to store; none removes the key
  std::optional<double> repaint_in;  // seconds until a frame is needed, none when none is
  bool operator==(const RepeatStep&) const = default;
};
// `down`: the pointer button is down on the control (pressed there and not yet released);
// `inside`: the pointer is over it. Pure.
[[nodiscard]] RepeatStep repeat_step(std::optional<double> stored, double now, bool down, bool inside);

// What a control's input behaviour answered in this frame.
struct ControlPress {
  std::uint32_t id = 0;  // the control's toolkit id
  bool down = false;     // the pointer button is down on the control
  bool inside = false;   // the pointer is over the control
};
// Whether the held control fires in this frame, keeping its time under (id, "repeat-at") in the
// window's UI state and asking for the frame of the next repeat.
[[nodiscard]] bool press_repeat(const ControlPress& press);

}  // namespace winui
