#pragma once
// The screen a screen request asked the main window for (App::screen_ask), opened at the start
// of the window's frame with the window's own code: a menu of the bar, the list's context menu,
// the drop target's menu, the zoom, a simulated loss of the renderer, minimising, a theme, a
// theme file. UI thread, inside the main window's frame, before the chrome is drawn.
#include "app/actions/action_window.h"
#include "windows/droptarget/window_drops.h"
#include "windows/list/list_state.h"

namespace app {
struct App;
}

namespace mainwin {

struct AskedScreenParts {
  list::ListState& list;
  droptarget::WindowDrops& drops;
  app::ActionWindow& window;
};

// Takes App::screen_ask and opens its screen; nothing when none is asked for.
void open_asked_screen(app::App& app, AskedScreenParts parts);

}  // namespace mainwin
