#include "app/list/held_targets.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string_view>

#include "app/list/action_targets.h"

namespace app {
namespace {

std::string_view target_file_name(const std::filesystem::path& path) {
  const std::string_view text(path.native());
  const auto slash = text.find_last_of('/');
  return slash == std::string_view::npos ? text : text.substr(slash + 1);
}

std::string_view folder_text_trimmed(std::string_view text) {
  while (text.size() > 1 && text.back() == '/') text.remove_suffix(1);
  return text;
}

// A folder's text with no "." or ".." part and no doubled separator: equal folders of this kind
// have equal texts.
bool plain_folder_text(std::string_view text) {
  if (text == "." || text == ".." || text.starts_with("./") || text.starts_with("../")) return false;
  if (text.ends_with("/.") || text.ends_with("/..")) return false;
  return text.find("//") == std::string_view::npos && text.find("/./") == std::string_view::npos &&
         text.find("/../") == std::string_view::npos;
}

// The folders whose held names are kept: a burst goes to one folder, or to a few by file type.
constexpr std::size_t kKeptFolders = 8;

bool row_holds_target(const store::Item& item, std::uint64_t except) {
  return item.id != except && item.status != store::DownloadStatus::complete && !item.dest.empty();
}

std::string_view parent_text(const store::Item& item) {
  const std::string_view text(item.dest.native());
  const auto slash = text.find_last_of('/');
  return slash == std::string_view::npos ? std::string_view() : text.substr(0, slash);
}

// The row of `id`, unless it left the list while the index noted it: an id not in the list is
// found missing by a walk of it.
const ListEntry* live_row(const App& app, std::uint64_t id) {
  if (id == 0 || (app.held_index && app.held_index->gone.contains(id))) return nullptr;
  return find_entry(app, id);
}

// The row an index names, found through where it stood.
const ListEntry* indexed_row(const App& app, const App::HeldTargetsIndex::Row& row) {
  return row.at < app.items.size() && app.items[row.at].item.id == row.id ? &app.items[row.at] : live_row(app, row.id);
}

// Calls `visit` with each row that came in since the index last looked (rows are added at the
// end of the list), until it answers true.
template <typename Visit>
bool visit_newer_rows(const App& app, const App::HeldTargetsIndex& index, Visit&& visit) {
  auto newer = app.items.end();
  while (newer != app.items.begin() && std::prev(newer)->item.id >= index.next_id) --newer;
  return std::any_of(newer, app.items.end(), [&](const ListEntry& entry) { return visit(entry.item); });
}

std::size_t name_hash(std::string_view name) { return std::hash<std::string_view>{}(name); }

// A start asks for its own row: noted, as its start may give the row another name. The row that
// asked before has ended its start: it is noted under the name it holds now.
void note_asking(const App& app, std::uint64_t id) {
  if (!app.held_index || id == 0 || app.held_index->asking == id) return;
  const auto& index = *app.held_index;
  if (index.asking != 0)
    if (const ListEntry* before = find_entry(app, index.asking); before != nullptr && row_holds_target(before->item, 0))
      index.asked.emplace(name_hash(target_file_name(before->item.dest)), index.asking);
  index.asking = id;
}

// Rows walked into the index between two reads of the clock: each stretch is sorted and merged
// into those before it, which takes about as long as the walk of the stretch.
constexpr std::size_t kRowsAStretch = 16'384;

using NamedRow = std::pair<std::size_t, App::HeldTargetsIndex::Row>;

bool by_hash(const NamedRow& a, const NamedRow& b) { return a.first < b.first; }

// Walks the rows not walked yet into the index, a stretch at a time until `until` if given (all
// at once if not); true once it is made. Every row with a target is taken, whatever its state: a
// finished one, kept across steps, may be downloaded again without a new target.
bool walk_rows(const App& app, std::optional<std::chrono::steady_clock::time_point> until) {
  auto& index = *app.held_index;
  while (!index.by_name_made) {
    const std::size_t first = index.by_name.size();
    const std::size_t end = until ? std::min(app.items.size(), index.walked + kRowsAStretch) : app.items.size();
    const std::size_t first_folder = index.by_folder.size();
    for (std::size_t at = index.walked; at < end; ++at) {
      const store::Item& item = app.items[at].item;
      // Hashes, not names: a long list's look-ups are made without a string per row, and each
      // row found is checked against the live one.
      if (item.dest.empty()) continue;
      const App::HeldTargetsIndex::Row row{.id = item.id, .at = at};
      index.by_name.emplace_back(name_hash(target_file_name(item.dest)), row);
      const std::string_view parent = parent_text(item);
      index.by_folder.emplace_back(name_hash(folder_text_trimmed(parent)), row);
      if (!plain_folder_text(parent)) index.unplain.push_back(row);
    }
    index.walked = end;
    for (auto* rows : {&index.by_name, &index.by_folder}) {
      const auto middle = rows->begin() + static_cast<std::ptrdiff_t>(rows == &index.by_name ? first : first_folder);
      std::sort(middle, rows->end(), by_hash);
      std::inplace_merge(rows->begin(), middle, rows->end(), by_hash);
    }
    index.by_name_made = end == app.items.size();
    if (until && std::chrono::steady_clock::now() >= *until) break;
  }
  return index.by_name_made;
}

}  // namespace

HeldTargetsIndexed::HeldTargetsIndexed(App& app) : app_(app) {
  if (!app.held_index) app.held_index.emplace().next_id = app.next_id;
  ++app.held_index->runs;
}

HeldTargetsIndexed::~HeldTargetsIndexed() {
  if (!app_.held_index || --app_.held_index->runs > 0) return;
  if (!app_.held_index->kept) {
    app_.held_index.reset();
    return;
  }
  // Kept for the next steps: a folder's names are found again in the next run (rows finish or
  // start between steps), and the rows that came in are noted, so that no later look-up walks them.
  auto& index = *app_.held_index;
  index.names.clear();
  (void)visit_newer_rows(app_, index, [&](const store::Item& item) {
    note_held_target(app_, item);
    return false;
  });
  index.next_id = app_.next_id;
}

void keep_held_targets(App& app) {
  if (!app.held_index) app.held_index.emplace().next_id = app.next_id;
  app.held_index->kept = true;
}

bool index_held_targets(App& app, std::chrono::steady_clock::time_point until) {
  keep_held_targets(app);
  if (app.held_index->by_name_made) return true;
  // A list walked in one stretch took little of the slice.
  return walk_rows(app, until) && (app.items.size() <= kRowsAStretch || std::chrono::steady_clock::now() < until);
}

void let_go_held_targets(App& app) {
  if (!app.held_index || !app.held_index->kept) return;
  const bool resume_left = std::ranges::any_of(
      app.sliced_commands, [](const SlicedCommand& command) { return command.kind == SlicedCommand::Kind::resume; });
  if (resume_left || !app.turn_line.waiting.empty()) return;
  app.held_index->kept = false;
  if (app.held_index->runs == 0) app.held_index.reset();
}

void note_held_target(App& app, const store::Item& item) {
  if (!app.held_index || item.dest.empty()) return;
  auto& index = *app.held_index;
  index.noted.emplace(name_hash(target_file_name(item.dest)), item.id);
  // A folder's names found in this run follow the row whose start asked last, not another.
  if (item.id != index.asking) index.names.clear();
}

void note_row_gone(App& app, std::uint64_t id) {
  if (app.held_index) app.held_index->gone.insert(id);
}

void held_rows_moved(const App& app, std::size_t position) {
  if (!app.held_index || app.held_index->by_name_made || position >= app.held_index->walked) return;
  // Rows not walked yet may have moved among those walked: the walk begins again.
  app.held_index->by_name.clear();
  app.held_index->by_folder.clear();
  app.held_index->unplain.clear();
  app.held_index->walked = 0;
}

bool held_by_a_row(const App& app, const std::filesystem::path& path, std::uint64_t except) {
  const std::string_view name = target_file_name(path);
  const auto held = [&](const store::Item& item) {
    // The names are compared first: a long list is walked without making paths.
    return row_holds_target(item, except) && target_file_name(item.dest) == name && same_path(item.dest, path);
  };
  // A kept index half walked outside a run of starts is not walked on in one go here: the list is.
  if (!app.held_index || (!app.held_index->by_name_made && app.held_index->runs == 0))
    return std::ranges::any_of(app.items, [&](const ListEntry& entry) { return held(entry.item); });
  // Through the rows that held a target of this name when the rows were walked, those whose
  // targets were noted since or whose starts asked since, and those that came in.
  const auto& index = *app.held_index;
  note_asking(app, except);
  (void)walk_rows(app, std::nullopt);
  // No row asked (a run of intakes) is no look-up: an id not in the list is found by walking it.
  const auto live_held = [&](std::uint64_t id) {
    const ListEntry* entry = live_row(app, id);
    return entry != nullptr && held(entry->item);
  };
  const std::size_t hash = name_hash(name);
  const auto [first, last] = std::ranges::equal_range(index.by_name, hash, {}, &NamedRow::first);
  for (auto it = first; it != last; ++it)
    if (const ListEntry* entry = indexed_row(app, it->second); entry != nullptr && held(entry->item)) return true;
  for (const auto* noted : {&index.noted, &index.asked}) {
    const auto [noted_first, noted_last] = noted->equal_range(hash);
    for (auto it = noted_first; it != noted_last; ++it)
      if (live_held(it->second)) return true;
  }
  return live_held(index.asking) || visit_newer_rows(app, index, held);
}

namespace {

// The name `item` holds in the folder whose trimmed text is `wanted`, if it holds one there.
std::optional<std::string_view> name_held_in(const store::Item& item, std::string_view wanted, bool wanted_plain,
                                             const std::filesystem::path& folder) {
  if (!row_holds_target(item, 0)) return std::nullopt;
  // The folders' texts are compared: a long list is walked without making paths, unless one of
  // them is written with "." or ".." parts or doubled separators.
  const std::string_view parent = parent_text(item);
  if (folder_text_trimmed(parent) != wanted &&
      !((!wanted_plain || !plain_folder_text(parent)) && same_path(item.dest.parent_path(), folder)))
    return std::nullopt;
  const std::string_view dest(item.dest.native());
  return parent.size() < dest.size() && dest[parent.size()] == '/' ? dest.substr(parent.size() + 1) : dest;
}

// The run's names of the folder, while they still stand: the list has kept its length and next
// id, and the row that asked last holds there what they say of it.
App::HeldTargetsIndex::FolderNames* standing_names(App& app, std::string_view wanted, bool wanted_plain,
                                                   const std::filesystem::path& folder) {
  auto& run = app.held_index->names;
  const auto found = std::ranges::find(run, wanted, &App::HeldTargetsIndex::FolderNames::folder);
  if (found == run.end()) return nullptr;
  const auto stands = [&] {
    if (found->rows != app.items.size() || found->next_id != app.next_id) return false;
    if (found->last_asking == 0) return true;
    const ListEntry* entry = find_entry(app, found->last_asking);
    const std::optional<std::string_view> now =
        entry == nullptr ? std::nullopt : name_held_in(entry->item, wanted, wanted_plain, folder);
    const auto at = std::ranges::find(found->ids, found->last_asking);
    if (!now) return at == found->ids.end();
    return at != found->ids.end() && (*found->names)[static_cast<std::size_t>(at - found->ids.begin())] == *now;
  };
  if (stands()) return &*found;
  run.erase(found);
  return nullptr;
}

// In a run of starts, the rows that may hold a name in the folder whose trimmed text is `wanted`
// (a plain one), in the list's order, through the index rather than a walk of the whole list:
// those found in it when the rows were walked, those whose folder is written otherwise, and those
// whose targets were noted since, whose starts asked or that came in since.
std::optional<std::vector<const ListEntry*>> rows_in_folder(const App& app, std::string_view wanted, bool wanted_plain) {
  if (!wanted_plain || !app.held_index || app.held_index->runs == 0) return std::nullopt;
  (void)walk_rows(app, std::nullopt);
  const auto& index = *app.held_index;
  std::vector<const ListEntry*> rows;
  const auto take = [&](const ListEntry* entry) {
    if (entry != nullptr) rows.push_back(entry);
  };
  const auto [first, last] = std::ranges::equal_range(index.by_folder, name_hash(wanted), {}, &NamedRow::first);
  for (auto it = first; it != last; ++it) take(indexed_row(app, it->second));
  for (const auto& row : index.unplain) take(indexed_row(app, row));
  for (const auto* noted : {&index.noted, &index.asked})
    for (const auto& [hash, id] : *noted) take(live_row(app, id));
  take(live_row(app, index.asking));
  for (auto newer = app.items.rbegin(); newer != app.items.rend() && newer->item.id >= index.next_id; ++newer) take(&*newer);
  std::ranges::sort(rows);
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

}  // namespace

download::HeldNames names_held_in(App& app, const std::filesystem::path& folder, std::uint64_t except) {
  const std::string_view wanted = folder_text_trimmed(folder.native());
  const bool wanted_plain = plain_folder_text(wanted);
  download::HeldNames out;
  note_asking(app, except);
  // A folder's names are kept for one run of starts: between steps rows finish or start.
  const bool in_run = app.held_index && app.held_index->runs > 0;
  if (in_run) {
    if (auto* standing = standing_names(app, wanted, wanted_plain, folder)) {
      if (const auto own = std::ranges::find(standing->ids, except); own != standing->ids.end())
        out.own = static_cast<std::size_t>(own - standing->ids.begin());
      standing->last_asking = except;
      out.names = standing->names;
      return out;
    }
  }
  auto& kept_lists = app.held_names_kept;
  auto kept = std::ranges::find(kept_lists, wanted, &App::KeptHeldNames::folder);
  if (kept == kept_lists.end()) {
    if (kept_lists.size() >= kKeptFolders) kept_lists.erase(kept_lists.begin());
    kept = kept_lists.insert(kept_lists.end(), App::KeptHeldNames{.folder = std::string(wanted)});
  }
  const std::vector<std::string>* before = kept->names.get();
  // The walk compares the names with the kept list's and copies them only once they differ.
  bool same = before != nullptr;
  std::vector<std::string> fresh;
  std::vector<std::uint64_t> ids;
  std::size_t count = 0;
  const auto take = [&](const store::Item& item) {
    const std::optional<std::string_view> name = name_held_in(item, wanted, wanted_plain, folder);
    if (!name) return false;
    if (item.id == except) out.own = count;
    if (same && (count >= before->size() || (*before)[count] != *name)) {
      same = false;
      // Rows mostly finish or come in one at a time: the new list is about the kept one's length.
      fresh.reserve(before->size() + 1);
      fresh.assign(before->begin(), before->begin() + static_cast<std::ptrdiff_t>(count));
    }
    if (!same) fresh.emplace_back(*name);
    if (in_run) ids.push_back(item.id);
    ++count;
    return false;
  };
  if (const auto rows = rows_in_folder(app, wanted, wanted_plain)) {
    for (const ListEntry* entry : *rows) (void)take(entry->item);
  } else {
    for (const ListEntry& entry : app.items) (void)take(entry.item);
  }
  if (!same || count != before->size()) {
    if (same) fresh.assign(before->begin(), before->begin() + static_cast<std::ptrdiff_t>(count));
    kept->names = std::make_shared<const std::vector<std::string>>(std::move(fresh));
  }
  out.names = kept->names;
  if (in_run) {
    app.held_index->names.push_back({.folder = std::string(wanted),
                                     .ids = std::move(ids),
                                     .names = out.names,
                                     .rows = app.items.size(),
                                     .next_id = app.next_id,
                                     .last_asking = except});
  }
  return out;
}

naming::PathTest held_by_rows(const App& app) {
  return [&app](const std::filesystem::path& path) { return held_by_a_row(app, path); };
}

}  // namespace app
