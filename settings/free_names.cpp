/*
 * Decides whether a file stem is free in a folder, by the folder's entries, reserved paths and
 * list items, and orders file-tree rows. Both tests lower-case the stem once and compare it with
 * names lower-cased in advance, so the helpers expect s in lower case.
 */
#include "settings/free_names.h"

#include <algorithm>

#include "core/lower_case.h"

namespace app {
namespace {

using utf8::to_lower;

// Steps shared by both tests: taken by a folder entry of the same stem, or by a reservation.
bool taken_by_folder(std::string_view s, std::string_view stem, const NameListing& listing, const NameChecks& checks) {
  for (const std::string& name : listing.names) {
    // For the stem clip, the entries clip, clip.mp4 and clip.part.mp4 take the name; clips.mp4 and
    // clip (1).mp4 don't.
    if (name == s || (name.size() > s.size() && name.starts_with(s) && name[s.size()] == '.')) return true;
  }
  // Asks with the stem's own letter case; an unset check counts as not reserved.
  return checks.is_name_reserved && checks.is_name_reserved(listing.folder / (std::string(stem) + listing.extension));
}

bool same_folder_and_stem(const ItemView& item, std::string_view s, const NameListing& listing) {
  if (!item.dest.has_parent_path() || item.dest.parent_path() != listing.folder) return false;
  const std::filesystem::path stem = item.dest.stem();
  return !stem.empty() && to_lower(stem.string()) == s;
}

bool entry_exists(const std::filesystem::path& p) {
  std::error_code ec;
  // symlink_status doesn't follow links, so a dangling link still counts as present; a failed
  // lookup counts as absent.
  return std::filesystem::symlink_status(p, ec).type() != std::filesystem::file_type::not_found && !ec;
}

}  // namespace

bool start_name_is_free(std::string_view stem, const NameListing& listing, std::span<const ItemView> items,
                        std::uint64_t started_id, const NameChecks& checks) {
  const std::string s = to_lower(stem);
  if (taken_by_folder(s, stem, listing, checks)) return false;
  for (const ItemView& item : items) {
    if (item.id == started_id || !same_folder_and_stem(item, s, listing)) continue;
    if (item.running) return false;
    if (item.status == ItemStatus::complete) {
      // A finished item whose file is gone no longer holds its name.
      if (entry_exists(item.dest)) return false;
    } else if (item.downloaded != 0 || (checks.state_file_matches && checks.state_file_matches(item))) {
      return false;
    }
  }
  return true;
}

bool video_name_is_free(std::string_view stem, const NameListing& listing, std::span<const ItemView> items,
                        const NameChecks& checks) {
  const std::string s = to_lower(stem);
  if (taken_by_folder(s, stem, listing, checks)) return false;
  return std::none_of(items.begin(), items.end(),
                      [&](const ItemView& item) { return same_folder_and_stem(item, s, listing); });
}

bool tree_order(const TreeRow& a, const TreeRow& b) {
  if (a.folder != b.folder) return a.folder;
  return to_lower(a.name) < to_lower(b.name);
}

}  // namespace app
