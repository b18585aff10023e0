#include "windows/list/list_menus.h"

#include "app/list/column_filters.h"
#include "app/texts/ui_language.h"
#include "ui/menu/popup_menu.h"
#include "windows/menus/main_menus.h"
#include "windows/menus/menu_items.h"

namespace list {

std::vector<chrome::MenuRow> column_menu_rows(std::span<const bool> visible, bool filters_active) {
  std::vector<chrome::MenuRow> rows;
  for (const menus::MenuItem& item : menus::column_items(visible))
    rows.push_back({chrome::RowKind::item, item.enabled, item.checked, std::string(item.label), item.value, {}});
  rows.push_back(chrome::MenuRow::separator());
  rows.push_back({chrome::RowKind::item, filters_active, false, std::string(i18n::tr("Clear all &filters")),
                  kClearFiltersRow, {}});
  rows.push_back({chrome::RowKind::item, true, false, std::string(i18n::tr("&Reset columns")), kResetColumnsRow, {}});
  return rows;
}

void list_menus(app::App& app, ListState& state, app::ChosenAction& chosen) {
  if (!state.menu) return;
  const OpenMenu& menu = *state.menu;
  using app::Action;
  using app::ActionKind;
  if (menu.kind == OpenMenu::Kind::row) {
    if (app::find_entry(app, menu.id) == nullptr) {
      state.menu.reset();
      return;
    }
    const menus::BuiltMenu built = menus::row_menu(app, menu.id);
    const chrome::PopupOutcome outcome = chrome::context_popup_menu(menu.key, menu.x, menu.y, built.rows);
    if (outcome.picked()) chosen.choose_for_row(built.action(outcome.value), menu.id);
    if (!outcome.open()) state.menu.reset();
    return;
  }
  const app::ColumnFlags& visible = state.view.visible;
  const std::vector<chrome::MenuRow> rows = column_menu_rows(visible, app::filters_act(app.column_filters, visible));
  const chrome::PopupOutcome outcome = chrome::context_popup_menu(menu.key, menu.x, menu.y, rows);
  if (outcome.picked()) {
    if (outcome.value == kClearFiltersRow) chosen.choose(Action{.kind = ActionKind::ClearFilters});
    else if (outcome.value == kResetColumnsRow) chosen.choose(Action{.kind = ActionKind::ResetColumns});
    else chosen.choose(Action{.kind = ActionKind::ToggleColumn, .position = outcome.value});
  }
  if (!outcome.open()) state.menu.reset();
}

}  // namespace list
