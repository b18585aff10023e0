#pragma once
// The App's wish for a frame, by how far off it is: something to show (a repaint) or only the
// cadence of its steps (a tick: the step runs and the window draws only if what it shows changed).
#include <chrono>

namespace mainwin {

// The App wishes a quarter of a second or less for what it shows and a second or more for its
// steps (the clipboard watch, the tray, the two-second step). A wish is read a moment after it was
// made, a one-second one with less than a second left, so the line lies between the two.
inline constexpr std::chrono::milliseconds kTickOnly{500};

// Whether a wish due `left` from now is only a tick.
[[nodiscard]] constexpr bool tick_only(std::chrono::steady_clock::duration left) { return left >= kTickOnly; }

}  // namespace mainwin
