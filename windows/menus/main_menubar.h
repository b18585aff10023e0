#pragma once
// The main window's menu bar with its menus, as the main window draws it at the top of its frame:
// the keyboard (a lone Alt tap or F10 opens the first menu, Alt with a title's access key opens
// that title; none of it while an edit box has the focus), the bar, and the open menu under its
// title, whose chosen command goes to `chosen`. Left and Right at a menu's first level move to the
// neighbouring title, wrapping around. Whether a menu is open, and which, is kept in the window's
// UI state. Draws at the cursor, across the window, and leaves the cursor under the bar. UI thread.
#include <cstddef>
#include <string_view>

#include "app/actions/run_action.h"

namespace app {
struct App;
}

namespace menus {

void main_menubar(const app::App& app, app::ChosenAction& chosen);
// Opens menu `index` of the bar as its access key does, shown by the next main_menubar; with
// `submenu` "theme", "draw" or "size" its Theme, Draw with or Interface size submenu opens too.
// An index past the bar's menus opens nothing. Inside the main window's frame.
void open_menubar_menu(const app::App& app, std::size_t index, std::string_view submenu);
// Closes the bar's open menu, if one is open. Inside the main window's frame.
void close_menubar_menu();

}  // namespace menus
