#pragma once
// The main frame's pass over the program's other windows, run once per frame right after the main
// window's own drawing: in the order of the table of windows (windows/main/window_table.h) each
// window whose slot in the App is filled is run, its result taken and applied, and the slot
// emptied when the window is finished. The order is also the
// order in which the windows see input, and a result of an earlier step is seen by later ones in the
// same frame. UI thread.
namespace app {
struct App;
}

namespace mainwin {

// What the pass does with the main window beyond the App: close it (the exit request).
struct PassActions {
  bool close_main_window = false;
};

[[nodiscard]] PassActions dialog_pass(app::App& app);

}  // namespace mainwin
