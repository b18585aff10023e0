/*
 * Runs the open context menu for one frame: builds its rows from the current state, shows them at
 * the stored key and position, and turns a pick into the chosen action. state.menu keeps the menu
 * open between frames until the popup reports that it has closed.
 */
#include "windows/list/list_menus.h"

#include "app/list/column_filters.h"
#include "ui/menu/popup_menu.h"
#include "windows/menus/main_menus.h"

namespace list {

void list_menus(app::App& app, ListState& state, app::ChosenAction& chosen) {
  if (!state.menu) return;
  const OpenMenu& menu = *state.menu;
  using app::Action;
  using app::ActionKind;
  if (menu.kind == OpenMenu::Kind::row) {
    // The download can leave the list while its menu is open, so the id is looked up each frame.
    if (app::find_entry(app, menu.id) == nullptr) {
      state.menu.reset();
      return;
    }
    const menus::BuiltMenu built = menus::row_menu(app, menu.id);
    const chrome::PopupOutcome outcome = chrome::context_popup_menu(menu.key, menu.x, menu.y, built.rows);
    if (outcome.picked()) chosen.choose_for_row(built.action(outcome.value), menu.id);
    // Reset last, since menu refers into state.menu.
    if (!outcome.open()) state.menu.reset();
    return;
  }
  const app::ColumnFlags& visible = state.view.visible;
  const bool filters_active = app::filters_act(app.column_filters, visible);
  // The header's column menu, or the list's own menu where no row was hit.
  const menus::BuiltMenu built = menu.kind == OpenMenu::Kind::header ? menus::column_header_menu(visible, filters_active)
                                                                     : menus::list_menu(app, filters_active);
  const chrome::PopupOutcome outcome = chrome::context_popup_menu(menu.key, menu.x, menu.y, built.rows);
  if (outcome.picked()) chosen.choose(built.action(outcome.value));
  if (!outcome.open()) state.menu.reset();
}

}  // namespace list
