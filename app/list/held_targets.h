#pragma once
// The targets the rows of the download list hold: a row that has not finished into its file (it
// failed, waits, is stopped or runs) will still write it, though nothing of it may be on disk yet,
// so a new row must not be aimed there: two rows writing one file overwrite each other. A finished
// row's file holds its name on disk. UI thread.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app.h"
#include "engine/files/held_names.h"
#include "engine/files/naming.h"

namespace app {

// Whether a row of the list other than `except` (0: none) that has not finished holds `path`.
[[nodiscard]] bool held_by_a_row(const App& app, const std::filesystem::path& path, std::uint64_t except = 0);
// The names in `folder` that rows other than `except` hold, for a download's own search of a free
// name (it runs off the UI thread, so it gets a copy: names, not paths). The copy is kept and
// given again while the folder's held names stay the same, with `except`'s own passed over: a
// burst of a thousand downloads into one folder makes it a few times, not a thousand.
[[nodiscard]] download::HeldNames names_held_in(App& app, const std::filesystem::path& folder, std::uint64_t except);
// While it lives, the two look-ups above walk the whole list at most once each for a run of
// starts, which changes no row but the one it starts (whose new name is reserved until its part
// file holds it): a target is looked up among the rows that held one of its name when the run
// began, a folder's names are found once and a later start there looks again only at the row
// started before it. The rows whose starts asked meanwhile are looked at as they are (a start may
// give its row another name), a row that finishes meanwhile still holds its name (its file holds
// it on disk), a removed one is passed over, and rows that come in are taken in. Made while one
// lives already (a run of starts inside a run of intakes, or one kept), it leaves that one in place.
class HeldTargetsIndexed {
 public:
  explicit HeldTargetsIndexed(App& app);
  ~HeldTargetsIndexed();
  HeldTargetsIndexed(const HeldTargetsIndexed&) = delete;
  HeldTargetsIndexed& operator=(const HeldTargetsIndexed&) = delete;

 private:
  App& app_;
};

// A Resume of many rows keeps the index of the targets from one step to the next, and while the
// rows it started wait their turn, rather than walking the whole list in each step it starts rows
// in: the list is walked into it a slice per step before its first start (index_held_targets),
// and each later change of a row's target is noted in it (note_held_target), so it stays whole as
// rows come in, leave, start, finish, move or take other names. A run of starts looks at it as it
// looks at its own; a look-up outside a run walks the list while the index is half walked.
void keep_held_targets(App& app);
// Walks the list on into the kept index until `until`; true once it holds every row and the slice
// may go on to start rows: the index was whole before, or its walk left time or was short.
[[nodiscard]] bool index_held_targets(App& app, std::chrono::steady_clock::time_point until);
// The kept index is let go once no Resume of many rows is left and no row waits its turn.
void let_go_held_targets(App& app);
// The row's target changed, or the row came in: the index, while there is one, takes its name in.
void note_held_target(App& app, const store::Item& item);
// The row left the list: the index, while there is one, no longer looks for it.
void note_row_gone(App& app, std::uint64_t id);
// Rows of the list from `position` on changed places: a walk into the index that passed them
// begins again, as rows not walked yet may have moved among those walked.
void held_rows_moved(const App& app, std::size_t position);

// held_by_a_row as the test naming's free names take; `app` must outlive it.
[[nodiscard]] naming::PathTest held_by_rows(const App& app);

}  // namespace app
