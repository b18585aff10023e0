#include "app/list/held_targets.h"

#include <algorithm>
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

// The row an index names, found through where it stood.
const ListEntry* indexed_row(const App& app, const App::HeldTargetsIndex::Row& row) {
  return row.at < app.items.size() && app.items[row.at].item.id == row.id ? &app.items[row.at]
                                                                          : find_entry(app, row.id);
}

// Calls `visit` with each row that came in since the index was made (rows are added at the end of
// the list), until it answers true.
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

}  // namespace

HeldTargetsIndexed::HeldTargetsIndexed(App& app) : app_(app), owns_(!app.held_index) {
  if (owns_) app.held_index.emplace().next_id = app.next_id;
}

HeldTargetsIndexed::~HeldTargetsIndexed() {
  if (owns_) app_.held_index.reset();
}

bool held_by_a_row(const App& app, const std::filesystem::path& path, std::uint64_t except) {
  const std::string_view name = target_file_name(path);
  const auto held = [&](const store::Item& item) {
    // The names are compared first: a long list is walked without making paths.
    return row_holds_target(item, except) && target_file_name(item.dest) == name && same_path(item.dest, path);
  };
  if (!app.held_index) return std::ranges::any_of(app.items, [&](const ListEntry& entry) { return held(entry.item); });
  // Through the rows that held a target of this name when the run began, those whose starts
  // asked since, and those that came in.
  const auto& index = *app.held_index;
  note_asking(app, except);
  if (!index.by_name_made) {
    // Hashes, not names: a long list's look-ups are made without a string per row, and each row
    // found is checked against the live one.
    for (std::size_t at = 0; at < app.items.size(); ++at) {
      const store::Item& item = app.items[at].item;
      if (row_holds_target(item, 0) && item.id < index.next_id)
        index.by_name.emplace_back(name_hash(target_file_name(item.dest)), App::HeldTargetsIndex::Row{.id = item.id, .at = at});
    }
    std::ranges::sort(index.by_name, {}, &std::pair<std::size_t, App::HeldTargetsIndex::Row>::first);
    index.by_name_made = true;
  }
  // No row asked (a run of intakes) is no look-up: an id not in the list is found by walking it.
  const auto live_held = [&](std::uint64_t id) {
    const ListEntry* entry = id == 0 ? nullptr : find_entry(app, id);
    return entry != nullptr && held(entry->item);
  };
  const std::size_t hash = name_hash(name);
  const auto [first, last] =
      std::ranges::equal_range(index.by_name, hash, {}, &std::pair<std::size_t, App::HeldTargetsIndex::Row>::first);
  for (auto it = first; it != last; ++it)
    if (const ListEntry* entry = indexed_row(app, it->second); entry != nullptr && held(entry->item)) return true;
  const auto [asked_first, asked_last] = index.asked.equal_range(hash);
  for (auto it = asked_first; it != asked_last; ++it)
    if (live_held(it->second)) return true;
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

}  // namespace

download::HeldNames names_held_in(App& app, const std::filesystem::path& folder, std::uint64_t except) {
  const std::string_view wanted = folder_text_trimmed(folder.native());
  const bool wanted_plain = plain_folder_text(wanted);
  download::HeldNames out;
  note_asking(app, except);
  if (app.held_index) {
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
    if (app.held_index) ids.push_back(item.id);
    ++count;
    return false;
  };
  for (const ListEntry& entry : app.items) (void)take(entry.item);
  if (!same || count != before->size()) {
    if (same) fresh.assign(before->begin(), before->begin() + static_cast<std::ptrdiff_t>(count));
    kept->names = std::make_shared<const std::vector<std::string>>(std::move(fresh));
  }
  out.names = kept->names;
  if (app.held_index) {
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
