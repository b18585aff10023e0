#include "app/list/selection_ops.h"

#include <algorithm>
#include <unordered_set>

#include "app/app.h"

namespace app {

void apply_selection(App& app, const SelectionOp& op, std::span<const std::uint64_t> shown, DragBase& drag_base) {
  using K = SelectionOp::Kind;
  const bool needs_row = op.kind == K::click || op.kind == K::toggle || op.kind == K::range || op.kind == K::focus;
  if (needs_row && op.row >= shown.size()) return;
  switch (op.kind) {
    case K::click: {
      const std::uint64_t id = shown[op.row];
      app.selection = {id};
      app.selection_cursor = app.selection_pivot = id;
      break;
    }
    case K::toggle: {
      const std::uint64_t id = shown[op.row];
      if (!app.selection.erase(id)) app.selection.insert(id);
      app.selection_cursor = app.selection_pivot = id;
      break;
    }
    case K::range: {
      std::size_t start = op.row;
      if (app.selection_pivot) {
        const auto at = std::ranges::find(shown, *app.selection_pivot);
        if (at != shown.end()) start = static_cast<std::size_t>(at - shown.begin());
      }
      if (!op.keep) app.selection.clear();
      const auto [lo, hi] = std::minmax(start, op.row);
      for (std::size_t i = lo; i <= hi; ++i) app.selection.insert(shown[i]);
      app.selection_cursor = shown[op.row];
      if (!app.selection_pivot) app.selection_pivot = shown[op.row];
      break;
    }
    case K::focus: app.selection_cursor = shown[op.row]; break;
    case K::drag: {
      if (!drag_base) drag_base = op.keep ? app.selection : Selection{};
      app.selection = *drag_base;
      for (const std::size_t row : op.rows) {
        if (row < shown.size()) app.selection.insert(shown[row]);
      }
      if (!app.selection.empty()) app.selection_cursor = app.selection_pivot = app.selection.ids().back();
      break;
    }
    case K::end_drag: drag_base.reset(); break;
    case K::select_all: {
      app.selection = Selection(shown);
      const bool cursor_shown = app.selection_cursor && std::ranges::find(shown, *app.selection_cursor) != shown.end();
      if (!cursor_shown) app.selection_cursor = shown.empty() ? std::nullopt : std::optional<std::uint64_t>(shown.front());
      break;
    }
    case K::nothing: break;
  }
}

void keep_shown(App& app, std::span<const std::uint64_t> shown) {
  if (app.selection.empty() && !app.selection_cursor && !app.selection_pivot) return;
  const std::unordered_set<std::uint64_t> in_view(shown.begin(), shown.end());
  keep_shown(app, [&](std::uint64_t id) { return in_view.contains(id); });
}

void keep_shown(App& app, const std::function<bool(std::uint64_t)>& shown) {
  if (app.selection.empty() && !app.selection_cursor && !app.selection_pivot) return;
  const auto hidden = [&](std::uint64_t id) { return !shown(id); };
  if (std::ranges::any_of(app.selection, hidden)) {
    std::vector<std::uint64_t> kept;
    for (const std::uint64_t id : app.selection)
      if (!hidden(id)) kept.push_back(id);
    app.selection = Selection(kept);
  }
  if (app.selection_cursor && hidden(*app.selection_cursor)) app.selection_cursor.reset();
  if (app.selection_pivot && hidden(*app.selection_pivot)) app.selection_pivot.reset();
}

}  // namespace app
