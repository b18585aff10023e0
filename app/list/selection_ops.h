#pragma once
// What the download list asks of the selection: the App keeps it in download ids, so it survives
// sorting, filtering and changes of the list; the list speaks of row positions in what it shows.
// UI thread.

#include <cstdint>
#include <optional>
#include <functional>
#include <span>
#include <vector>

#include "app/list/selection.h"

namespace app {

struct App;

struct SelectionOp {
  enum class Kind : std::uint8_t { click, toggle, range, focus, drag, end_drag, select_all, nothing };
  Kind kind = Kind::nothing;
  std::size_t row = 0;
  bool keep = false;               // range, drag: in addition to the selection held before
  std::vector<std::size_t> rows{};  // drag
  bool operator==(const SelectionOp&) const = default;
};

// The selection before a rubber-band drag began; none outside a drag.
using DragBase = std::optional<Selection>;

// Applies `op` to the App's selection, cursor and pivot; `shown` holds the ids of the rows shown
// now, in shown order. A row at or past its end leaves everything as it was.
void apply_selection(App& app, const SelectionOp& op, std::span<const std::uint64_t> shown, DragBase& drag_base);

// Drops from the selection every download not in `shown` (the ids of the rows shown now); the
// cursor and the pivot are cleared when theirs is not shown. Commands act on the selection, so a
// download that left the view (another category chosen, a queue that let go of it when it
// finished) must not stay one of their targets unseen.
void keep_shown(App& app, std::span<const std::uint64_t> shown);
// The same with the shown downloads told by `shown(id)` (a look-up the caller keeps).
void keep_shown(App& app, const std::function<bool(std::uint64_t)>& shown);

}  // namespace app
