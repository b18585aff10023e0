#pragma once
// The download list's context menus while one is open, as the menus family builds them: a row's
// menu (the commands of the row's download, or of the selection when the row is selected), the
// header's column menu (show or hide each column, clear the filters, reset the columns) and the
// list's menu where no row was hit (add, select all, arrange, clear the filters, delete the
// completed). A chosen entry becomes the frame's command. UI thread.

#include <span>
#include <vector>

#include "app/actions/run_action.h"
#include "ui/menu/menu_row.h"
#include "windows/list/list_state.h"

namespace list {

void list_menus(app::App& app, ListState& state, app::ChosenAction& chosen);

}  // namespace list
