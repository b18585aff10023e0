/*
 * Edits the App's optional column layout. Toggling and sorting first fill it with the defaults
 * when there is none, and every change to it marks the App dirty. The column filters are held
 * apart from the layout.
 */
#include "app/list/column_defaults.h"

#include "app/app.h"

namespace app {

store::Layout default_column_layout() {
  store::Layout layout;
  layout.order.assign(kDefaultColumnOrder.begin(), kDefaultColumnOrder.end());
  layout.widths.assign(kDefaultColumnWidths.begin(), kDefaultColumnWidths.end());
  layout.visible.assign(kDefaultColumnOrder.size(), true);
  return layout;
}

void toggle_column(App& app, std::uint64_t column) {
  if (column == 0 || column >= kDefaultColumnOrder.size()) return;
  if (!app.columns) app.columns = default_column_layout();
  std::vector<bool>& visible = app.columns->visible;
  // A layout may hold fewer flags than there are columns. With 10 flags, toggling column 11 first
  // adds two true ones, then hides it.
  if (visible.size() < kDefaultColumnOrder.size()) visible.resize(kDefaultColumnOrder.size(), true);
  visible[column] = !visible[column];
  app.dirty = true;
}

void reset_column_layout(App& app) {
  store::Layout layout = default_column_layout();
  // The sort is taken over before the old layout is replaced.
  if (app.columns) layout.sort = app.columns->sort;
  app.columns = std::move(layout);
  app.dirty = true;
}

void arrange_list(App& app, std::optional<std::uint64_t> column) {
  if (!app.columns) app.columns = default_column_layout();
  // An id of 12 or more clears the sort, as no id does.
  app.columns->sort = column && *column < kDefaultColumnOrder.size()
                          ? std::optional<std::pair<std::uint64_t, bool>>(std::pair{*column, true})
                          : std::nullopt;
  app.dirty = true;
}

void clear_column_filters(App& app) { app.column_filters = ColumnFilters{}; }

}  // namespace app
