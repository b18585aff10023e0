#pragma once
// A download's target path and the files a download leaves beside it.

#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "store/list_records.h"

namespace app {

struct App;

// The download's target becomes `path`; its file name follows when the path names a file (bad
// bytes replaced), and a changed name no longer counts as taken from the address. For an item not
// in the App's list.
void set_destination(store::Item& item, const std::filesystem::path& path);
// The same for a row of the App's list: the index of the targets the rows hold, while there is
// one, takes the new name in (app/list/held_targets.h).
void set_destination(App& app, store::Item& item, const std::filesystem::path& path);

// Deletes the state file and the part file of the target, and the target itself when asked.
// Failures (not found included) are ignored. A folder is never deleted. Blocking.
void delete_download_files(const std::filesystem::path& target, bool with_target);

// A target path in `folder` for `file_name` that is in neither `taken` nor on disk: the name,
// else "stem (n).ext" for n = 1, 2, ...; the result joins `taken`.
[[nodiscard]] std::filesystem::path free_target_path(const std::filesystem::path& folder, std::string_view file_name,
                                                     std::set<std::filesystem::path>& taken);

// Moves a file without ever replacing another one: a rename that refuses an existing target, or
// across file systems a copy under a temporary name that is then linked in place, after which
// the source is deleted. On failure the file stays where it was and the error text is returned.
[[nodiscard]] std::optional<std::string> move_file(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace app
