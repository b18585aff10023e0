#include "app/list/held_targets.h"

#include <algorithm>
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

}  // namespace

bool held_by_a_row(const App& app, const std::filesystem::path& path, std::uint64_t except) {
  const std::string_view name = target_file_name(path);
  return std::ranges::any_of(app.items, [&](const ListEntry& entry) {
    const store::Item& item = entry.item;
    // The names are compared first: a long list is walked without making paths.
    return row_holds_target(item, except) && target_file_name(item.dest) == name && same_path(item.dest, path);
  });
}

download::HeldNames names_held_in(App& app, const std::filesystem::path& folder, std::uint64_t except) {
  const std::string_view wanted = folder_text_trimmed(folder.native());
  const bool wanted_plain = plain_folder_text(wanted);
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
  download::HeldNames out;
  std::size_t count = 0;
  for (const ListEntry& entry : app.items) {
    const store::Item& item = entry.item;
    if (!row_holds_target(item, 0)) continue;
    // The folders' texts are compared: a long list is walked without making paths, unless one of
    // them is written with "." or ".." parts or doubled separators.
    const std::string_view text(item.dest.native());
    const auto slash = text.find_last_of('/');
    const std::string_view parent = slash == std::string_view::npos ? std::string_view() : text.substr(0, slash);
    if (folder_text_trimmed(parent) != wanted &&
        !((!wanted_plain || !plain_folder_text(parent)) && same_path(item.dest.parent_path(), folder)))
      continue;
    const std::string_view name = target_file_name(item.dest);
    if (item.id == except) out.own = count;
    if (same && (count >= before->size() || (*before)[count] != name)) {
      same = false;
      fresh.assign(before->begin(), before->begin() + static_cast<std::ptrdiff_t>(count));
    }
    if (!same) fresh.emplace_back(name);
    ++count;
  }
  if (!same || count != before->size()) {
    if (same) fresh.assign(before->begin(), before->begin() + static_cast<std::ptrdiff_t>(count));
    kept->names = std::make_shared<const std::vector<std::string>>(std::move(fresh));
  }
  out.names = kept->names;
  return out;
}

naming::PathTest held_by_rows(const App& app) {
  return [&app](const std::filesystem::path& path) { return held_by_a_row(app, path); };
}

}  // namespace app
