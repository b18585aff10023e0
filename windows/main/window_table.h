#pragma once
// The table of windows: a row per window the main frame runs after its own drawing, with the
// window's id and its run function, in the order the windows are run, see input and are stacked
// in (each run function shows its window while its App slot is filled and empties the slot when
// the window is finished). A window a command opens has the same id in the App's table of window
// commands (app/actions/window_opens.h). UI thread.

#include <span>
#include <string_view>

namespace app {
struct App;
}

namespace mainwin {

struct WindowRow {
  std::string_view id;
  void (*run)(app::App& app);  // none: a step of the pass at this place (kExitRequest)
};

// The pass closes the main window here when the exit was asked for: the questions before it in
// the order may ask for it in the same frame.
inline constexpr std::string_view kExitRequest = "exit-request";

[[nodiscard]] std::span<const WindowRow> window_rows();

}  // namespace mainwin
