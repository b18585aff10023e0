#pragma once
// Whether the UI language the controls translate into (set_ui_language) reads right to left. UI
// thread.

namespace text {

[[nodiscard]] bool ui_right_to_left();

}  // namespace text
