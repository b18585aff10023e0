/*
 * Answers small questions about rows and paths from the arguments alone; only the check for an
 * existing file asks the disk. The folder test rests on the path comparison, which works on the
 * written paths.
 */
#include "app/list/action_targets.h"

#include <algorithm>

namespace app {

std::vector<std::uint64_t> action_targets(std::span<const std::uint64_t> selected, bool on_clicked_row,
                                          std::uint64_t clicked) {
  // With 3 and 5 selected, a click on 7 gives 7 alone, while a click on 5 gives both.
  if (on_clicked_row && std::find(selected.begin(), selected.end(), clicked) == selected.end()) return {clicked};
  return {selected.begin(), selected.end()};
}

bool same_path(const std::filesystem::path& a, const std::filesystem::path& b) {
  auto components = [](const std::filesystem::path& p) {
    std::vector<std::filesystem::path> out;
    // Normalizing "a/b/" leaves an empty last component, which would make it differ from "a/b".
    for (const auto& part : p.lexically_normal())
      if (!part.empty()) out.push_back(part);
    return out;
  };
  return components(a) == components(b);
}

bool in_same_folder(const store::Item& subject, const std::filesystem::path& folder, const store::Item& candidate) {
  if (candidate.id == subject.id || !candidate.dest.has_parent_path()) return false;
  return same_path(candidate.dest.parent_path(), folder);
}

std::optional<std::filesystem::path> existing_file_only(const std::optional<std::filesystem::path>& path) {
  if (!path) return std::nullopt;
  std::error_code ec;
  // With the error code a failed lookup counts as no file instead of throwing.
  if (!std::filesystem::is_regular_file(*path, ec)) return std::nullopt;
  return path;
}

}  // namespace app
