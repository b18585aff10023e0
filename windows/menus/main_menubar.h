#pragma once
// The main window's menu bar with its menus, as the main window draws it at the top of its frame:
// the keyboard (a lone Alt tap or F10 opens the first menu, Alt with a title's access key opens
// that title; none of it while an edit box has the focus), the bar, and the open menu under its
// title, whose chosen command goes to `chosen`. Left and Right at a menu's first level move to the
// neighbouring title, wrapping around. Whether a menu is open, and which, is kept in the window's
// UI state. Draws at the cursor, across the window, and leaves the cursor under the bar. UI thread.
#include "app/actions/run_action.h"

namespace app {
struct App;
}

namespace menus {

void main_menubar(const app::App& app, app::ChosenAction& chosen);

}  // namespace menus
