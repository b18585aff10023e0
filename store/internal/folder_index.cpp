/*
 * Lists the names in folders shared by enough files, once at construction, and then answers from
 * memory whether a file may exist. The answer leans towards yes: a path that can't be split, a
 * folder not listed or one that failed to read all give true. The names are a snapshot, so later
 * changes on disk are not seen.
 */
#include "store/internal/folder_index.h"

#include <system_error>
#include <unordered_set>

namespace fs = std::filesystem;

namespace store::detail {
namespace {

// Both views point into the path's own text and are valid only while that path lives unchanged.
struct Split {
  std::string_view folder;
  std::string_view name;
};

// The folder and the name of an absolute path with a name; nothing for any other.
std::optional<Split> split(const fs::path& file) {
  const std::string_view text = file.native();
  const std::size_t slash = text.rfind('/');
  // "/d/x" gives "/d" and "x", and "/x" gives "/" and "x"; "d/x" and "/d/" give nothing.
  if (slash == std::string_view::npos || text.front() != '/' || slash + 1 == text.size()) return std::nullopt;
  return Split{slash == 0 ? text.substr(0, 1) : text.substr(0, slash), text.substr(slash + 1)};
}

// The folder's names; none at all for a folder that is not there, nothing for one that could not
// be read.
std::optional<std::unordered_set<std::string>> names_in(const std::string& folder) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) {
    if (ec == std::errc::no_such_file_or_directory) return std::unordered_set<std::string>{};
    return std::nullopt;
  }
  std::unordered_set<std::string> names;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return std::nullopt;
    names.insert(it->path().filename().native());
  }
  // A failed increment also turns the iterator into the end one, which leaves the loop before its
  // inner check; without this test a partial listing would pass as complete.
  if (ec) return std::nullopt;
  return names;
}

}  // namespace

FolderIndex::FolderIndex(std::span<const fs::path* const> files, std::size_t min_uses) {
  std::map<std::string_view, std::size_t> uses;
  for (const fs::path* file : files)
    if (const auto parts = split(*file)) ++uses[parts->folder];
  for (const auto& [folder, count] : uses) {
    if (count < min_uses) continue;
    std::string name(folder);
    auto names = names_in(name);
    folders_.emplace(std::move(name), std::move(names));
  }
}

bool FolderIndex::may_hold(const fs::path& file, std::span<const std::string_view> suffixes) const {
  const auto parts = split(file);
  if (!parts) return true;
  const auto folder = folders_.find(parts->folder);
  if (folder == folders_.end() || !folder->second) return true;
  const std::unordered_set<std::string>& names = *folder->second;
  for (const std::string_view suffix : suffixes) {
    // The buffer is a shared member reused to save allocations, so one index must not be asked
    // from two threads at once.
    name_.assign(parts->name);
    name_ += suffix;
    if (names.contains(name_)) return true;
  }
  return false;
}

}  // namespace store::detail
