#pragma once
// The screens that screen requests asked the main window for (App::screen_asks), opened at the start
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

// Takes App::screen_asks and opens their screens in order; nothing when none is asked for.
void open_asked_screens(app::App& app, AskedScreenParts parts);

}  // namespace mainwin
