#pragma once
// The program as this user's handler of magnet links and .torrent files: its launcher entry in
// $XDG_DATA_HOME/applications, made the default of both types with xdg-mime, and that folder's MIME
// cache brought up to date (update-desktop-database). Off removes the entry, and from the user's
// mimeapps.list files only the associations that name it; another program's stay. Other users are
// not affected. Blocks on the file system and the tools (a few seconds at most); reports nothing.

#include <filesystem>
#include <optional>

namespace platform {

// $XDG_DATA_HOME/applications/zarodownload.desktop; none without a home.
[[nodiscard]] std::optional<std::filesystem::path> launcher_file();

// With on, writes the launcher entry for `program` and makes it the default of both types; with
// off, undoes that.
void set_torrent_association(bool on, const std::filesystem::path& program);
// The same for the front program beside the running one; with on, nothing when its path can't be
// read.
void set_torrent_association(bool on);

}  // namespace platform
