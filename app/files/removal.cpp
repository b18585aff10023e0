#include "app/files/removal.h"

#include "app/list/held_targets.h"
#include "app/slots/window_slots.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <unordered_set>
#include <utility>

#include "app/actions/sliced_commands.h"
#include "app/disk/destination.h"
#include "app/jobs/jobs.h"
#include "app/list/id_marks.h"
#include "app/list/list_ops.h"
#include "texts/ui_language.h"
#include "tools/video/run_files.h"
#include "app/torrent/torrent_intake.h"
#include "extractq/extract_queue.h"
#include "i18n/placeholders.h"

namespace app {
namespace {

using store::DownloadStatus;

// Deletes the finished file; a missing one is fine, a folder is never touched.
void delete_target(App& app, const store::Item& item) {
  struct stat st {};
  if (::lstat(item.dest.c_str(), &st) != 0) {
    if (errno == ENOENT) return;
  } else if (S_ISDIR(st.st_mode)) {
    return;
  } else if (::unlink(item.dest.c_str()) == 0 || errno == ENOENT) {
    return;
  }
  const std::string error = std::strerror(errno);
  const std::string file = intl::isolate_first_strong(item.file_name);
  app.slots->queued_notices.push_back(
      Notice{.title = std::string(i18n::tr("Delete")),
             .text = intl::fill_placeholders(i18n::tr("{file} could not be deleted from the disk: {error}"),
                                             {{"file", file}, {"error", error}})});
}

// From this many rows a removal goes on a slice per step, and the rows a pass takes out of the
// list are freed a slice per step, so many at a time: freeing a hundred thousand takes longer
// than a frame may.
constexpr std::size_t kFreedLaterFrom = 1024;
constexpr std::size_t kFreedPerStep = 4096;

// The rows of `ids` leave `app.items` in one pass from the first of them, the others moved up in
// place and kept in their order (no second list of the kept ones). The names they had reserved
// are free again now; many are freed later (free_removed_rows).
void take_out_rows(App& app, const IdMarks& ids) {
  // The rows of a removal under way leave first: the pass below moves the rows it has placed.
  (void)take_out_leaving_rows(app, std::chrono::steady_clock::time_point::max());
  auto& items = app.items;
  const auto named = [&](const ListEntry& e) { return ids.contains(e.item.id); };
  const auto first = std::ranges::find_if(items, named);
  if (first == items.end()) return;
  const auto from = static_cast<std::size_t>(first - items.begin());
  std::vector<ListEntry> gone;
  if (ids.size() >= kFreedLaterFrom) gone.reserve(ids.size());
  auto kept = first;
  for (auto row = first; row != items.end(); ++row) {
    if (!named(*row)) {
      *kept++ = std::move(*row);
      continue;
    }
    row->name_claim.reset();
    note_row_gone(app, row->item.id);
    if (ids.size() >= kFreedLaterFrom) gone.push_back(std::move(*row));
  }
  items.erase(kept, items.end());
  if (!gone.empty()) app.removed_rows.push_back(std::move(gone));
  rows_moved_from(app, from);
}

// The downloads `ids` leave the queues, progress windows, selection and marks, in one pass over
// each (a removal of the whole list stays linear); the list's rows are left to the caller.
void forget_all_but_rows(App& app, const IdMarks& ids) {
  const auto named = [&](std::uint64_t id) { return ids.contains(id); };
  for (auto& queue : app.queues) std::erase_if(queue.items, named);
  std::erase_if(app.slots->progress_windows, [&](const ProgressWindow& w) { return named(w.id); });
  if (std::ranges::any_of(app.selection, named)) {
    std::vector<std::uint64_t> kept;
    std::ranges::copy_if(app.selection, std::back_inserter(kept), [&](std::uint64_t id) { return !named(id); });
    app.selection = Selection(kept);
  }
  // Each mark table walked once when most of it goes, looked up per id when few do.
  const auto forget_in = [&](auto& marks) {
    if (marks.size() < ids.size()) {
      std::erase_if(marks, [&](const auto& mark) {
        if constexpr (requires { mark.first; }) return named(mark.first); else return named(mark);
      });
    } else {
      for (const std::uint64_t id : ids.ids()) marks.erase(id);
    }
  };
  forget_in(app.user_stopped);
  forget_in(app.retry_marks);
  forget_in(app.remove_when_stopped);
  if (app.selection_cursor && named(*app.selection_cursor)) app.selection_cursor.reset();
  if (app.selection_pivot && named(*app.selection_pivot)) app.selection_pivot.reset();
  if (app.extract_queue) app.extract_queue->forget_downloads(ids.ids());
}

// The downloads `ids` leave the list and everything else that names them.
void forget_ids(App& app, const IdMarks& ids) {
  if (ids.empty()) return;
  take_out_rows(app, ids);
  forget_all_but_rows(app, ids);
}

// Whether a move of the download's files (a file's or a torrent's) is under way.
bool being_moved(const App& app, std::uint64_t id) {
  return std::ranges::any_of(app.moves, [&](const MoveJob& move) { return move.id == id; });
}

// The files of a download about to leave the list (when asked) and its torrent; false for an
// unknown id or a running download, which stay. One whose files are being moved leaves once the
// move has ended (take_stopped_removals), from where the move left them: deleted half-way, or
// left to end in a row that is gone, the files would be lost or stay behind.
bool let_go(App& app, std::uint64_t id, bool with_files) {
  ListEntry* entry = find_entry(app, id);
  // A download waiting for a connection has no engine download writing its files: it goes at once
  // (its wait ended, so that the line passes its place over).
  if (entry == nullptr || (entry->job && !waits_turn(*entry))) return false;
  if (being_moved(app, id)) {
    app.remove_when_stopped[id] = app.remove_when_stopped[id] || with_files;
    return false;
  }
  if (entry->job) stop_job(*entry);
  const store::Item& item = entry->item;
  // A torrent's files belong to the torrent session; a gallery's folder is never deleted here.
  if (with_files && !item.torrent && !item.gallery) {
    if (item.status == DownloadStatus::complete) delete_target(app, item);
    delete_download_files(item.dest, false);
    // An unfinished video's pieces are yt-dlp's, named after the target rather than our part file.
    if (item.video) {
      for (const auto& piece : video::part_pieces(item.dest)) {
        std::error_code ignored;
        std::filesystem::remove(piece, ignored);
      }
    }
  }
  if (item.torrent) torrents::forget_removed_torrent(app, item, with_files);
  return true;
}

}  // namespace

void remove_downloads(App& app, const std::vector<std::uint64_t>& ids, bool with_files) {
  // A running download is not removed (the toolbar's Delete and the menu's Remove are off for it):
  // the question neither names nor counts it, and with only such downloads there is none.
  std::vector<std::uint64_t> found;
  for (const auto id : ids)
    if (const ListEntry* entry = find_entry(app, id); entry != nullptr && (!entry->job || waits_turn(*entry)))
      found.push_back(id);
  if (found.empty()) return;
  const bool delete_files = with_files || app.settings.delete_files_too;
  if (app.settings.confirm_delete) {
    const ListEntry& first = *find_entry(app, found.front());
    app.slots->delete_confirm = DeleteConfirm{.ids = found,
                                       .first_name = first.item.file_name,
                                       .single_unfinished = found.size() == 1 && first.item.status != DownloadStatus::complete,
                                       .delete_files = delete_files,
                                       .answered = false,
                                       .plain_remove = !with_files};
    return;
  }
  delete_downloads(app, found, delete_files);
}

bool take_out_leaving_rows(App& app, std::chrono::steady_clock::time_point until) {
  if (!app.rows_leaving) return true;
  App::RowsLeaving& out = *app.rows_leaving;
  auto& items = app.items;
  if (!out.passing) {
    // From the first of them: a walk to find it takes less than moving the rows after it.
    const auto first = std::ranges::find_if(items, [&](const ListEntry& e) { return out.ids.contains(e.item.id); });
    out.passing = true;
    out.kept = out.next = static_cast<std::size_t>(first - items.begin());
  }
  const std::size_t from = out.kept;
  // A kept row changes places with the first of the leaving ones gathered before it: the list holds
  // every row between two steps, and each row is moved about once.
  constexpr std::size_t kRowsBetweenClockReads = 64;
  for (std::size_t rows = 1; out.next < items.size(); ++rows) {
    if (rows % kRowsBetweenClockReads == 0 && std::chrono::steady_clock::now() >= until) break;
    ListEntry& row = items[out.next++];
    if (out.ids.contains(row.item.id)) continue;
    if (&items[out.kept] != &row) std::swap(items[out.kept], row);
    ++out.kept;
  }
  rows_placed(app, from, out.next);
  if (out.next < items.size()) return false;
  std::vector<ListEntry> gone;
  gone.reserve(items.size() - out.kept);
  for (auto row = items.begin() + static_cast<std::ptrdiff_t>(out.kept); row != items.end(); ++row) {
    // Started again meanwhile (by its id from the channel): it goes as a download let go does.
    if (row->job) stop_job(*row);
    row->name_claim.reset();
    note_row_gone(app, row->item.id);
    gone.push_back(std::move(*row));
  }
  items.erase(items.begin() + static_cast<std::ptrdiff_t>(out.kept), items.end());
  app.rows_leaving.reset();
  if (!gone.empty()) app.removed_rows.push_back(std::move(gone));
  return true;
}

bool free_removed_rows(App& app) {
  std::size_t freed = 0;
  auto& removed = app.removed_rows;
  while (!removed.empty() && freed < kFreedPerStep) {
    auto& rows = removed.back();
    const std::size_t now = std::min(rows.size(), kFreedPerStep - freed);
    rows.erase(rows.end() - static_cast<std::ptrdiff_t>(now), rows.end());
    freed += now;
    if (rows.empty()) removed.pop_back();
  }
  return !removed.empty();
}

void delete_download(App& app, std::uint64_t id, bool with_files) {
  if (!let_go(app, id, with_files)) return;
  forget_ids(app, IdMarks({id}));
  app.dirty = true;
}

void remove_even_if_running(App& app, std::uint64_t id, bool with_files) {
  ListEntry* entry = find_entry(app, id);
  if (entry == nullptr) return;
  if (!entry->job) {
    delete_download(app, id, with_files);
    return;
  }
  stop_job(*entry);
  app.user_stopped.insert(id);
  // A remove after a delete of the same download does not take the files back.
  app.remove_when_stopped[id] = app.remove_when_stopped[id] || with_files;
}

void take_stopped_removals(App& app) {
  std::vector<std::pair<std::uint64_t, bool>> ended;
  for (const auto& [id, with_files] : app.remove_when_stopped) {
    const ListEntry* entry = find_entry(app, id);
    if (entry == nullptr || (!entry->job && !being_moved(app, id))) ended.emplace_back(id, with_files);
  }
  for (const auto& [id, with_files] : ended) {
    app.remove_when_stopped.erase(id);
    delete_download(app, id, with_files);
  }
}

namespace {

// Once a removal emptied the selection it had, the first row shown after the removed ones (else
// the nearest before them) is selected.
void select_a_neighbour(App& app, bool had_selection, const std::vector<std::uint64_t>& shown_before) {
  if (!had_selection || !app.selection.empty()) return;
  const auto shown_list = shown_row_ids(app);
  const std::unordered_set<std::uint64_t> shown_now(shown_list.begin(), shown_list.end());
  const auto still_shown = [&](std::uint64_t id) { return shown_now.contains(id); };
  const auto first_removed = std::find_if_not(shown_before.begin(), shown_before.end(), still_shown);
  if (first_removed == shown_before.end()) return;
  if (const auto after = std::find_if(first_removed, shown_before.end(), still_shown); after != shown_before.end()) {
    select_only(app, *after);
    return;
  }
  const auto before = std::find_if(std::make_reverse_iterator(first_removed), shown_before.rend(), still_shown);
  if (before != shown_before.rend()) select_only(app, *before);
}

}  // namespace

void delete_downloads(App& app, const std::vector<std::uint64_t>& ids, bool with_files) {
  // Only a selection the removal emptied moves on to a neighbour: with nothing selected before (a
  // download added and then cancelled, a category's downloads removed with it) nothing is after.
  const auto began = std::chrono::steady_clock::now();
  const bool had_selection = !app.selection.empty();
  auto shown_before = shown_row_ids(app);
  if (ids.size() >= kFreedLaterFrom) {
    // Many: a slice per step, the window drawn between them (each slice's rows leave the list in
    // one pass over it).
    start_sliced(app, SlicedCommand{.kind = SlicedCommand::Kind::remove,
                                    .ids = ids,
                                    .with_files = with_files,
                                    .had_selection = had_selection,
                                    .shown_before = std::move(shown_before)},
                 began);
    return;
  }
  SlicedCommand command{.kind = SlicedCommand::Kind::remove, .ids = {}, .with_files = with_files};
  for (const auto id : ids) remove_one_of_many(app, command, id);
  end_removal_slice(app, command);
  select_a_neighbour(app, had_selection, shown_before);
}

void remove_one_of_many(App& app, SlicedCommand& command, std::uint64_t id) {
  const ListEntry* entry = find_entry(app, id);
  // A torrent leaves at once: whether its session torrent goes too depends on the downloads
  // still in the list that carry it.
  if (entry != nullptr && entry->item.torrent) {
    delete_download(app, id, command.with_files);
  } else if (let_go(app, id, command.with_files)) {
    command.gone.push_back(id);
  }
}

void end_removal_slice(App& app, SlicedCommand& command) {
  if (command.gone.empty()) return;
  IdMarks ids(std::exchange(command.gone, {}));
  app.dirty = true;
  if (command.ids.size() < kFreedLaterFrom) {
    forget_ids(app, ids);
    return;
  }
  // A removal of many: the rows are on their way out from here on, and leave the list together a
  // stretch per step once the last is let go (take_out_leaving_rows): moving the rows after the
  // first of them takes longer than a frame may at 300,000 rows.
  forget_all_but_rows(app, ids);
  if (!app.rows_leaving) app.rows_leaving.emplace();
  auto& leaving = *app.rows_leaving;
  leaving.listed.insert(leaving.listed.end(), ids.ids().begin(), ids.ids().end());
  leaving.ids = IdMarks(leaving.listed);
}

void finish_removal_of_many(App& app, SlicedCommand& command) {
  select_a_neighbour(app, command.had_selection, command.shown_before);
}

void delete_completed(App& app) {
  std::vector<std::uint64_t> ids;
  for (const auto& entry : app.items)
    if (entry.item.status == DownloadStatus::complete) ids.push_back(entry.item.id);
  remove_downloads(app, ids, false);
}

}  // namespace app
