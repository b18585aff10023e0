#pragma once
// The download list's context menus while one is open: a row's menu (the commands of the row's
// download, or of the selection when the row is selected) and the header's column menu (show or
// hide each column, clear the filters, reset the columns). A chosen entry becomes the frame's
// command. UI thread.

#include <span>
#include <vector>

#include "app/actions/run_action.h"
#include "ui/menu/menu_row.h"
#include "windows/list/list_state.h"

namespace list {

// The column menu's rows: one check row per column, a separator, "Clear all filters" (while a
// filter acts) and "Reset columns". Values: the column id, kClearFiltersRow, kResetColumnsRow.
inline constexpr std::uint64_t kClearFiltersRow = 100;
inline constexpr std::uint64_t kResetColumnsRow = 101;
[[nodiscard]] std::vector<chrome::MenuRow> column_menu_rows(std::span<const bool> visible, bool filters_active);

void list_menus(app::App& app, ListState& state, app::ChosenAction& chosen);

}  // namespace list
