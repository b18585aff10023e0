#pragma once
// Move/Rename of a torrent download. Its files move with the folder the torrent is kept with:
// through the session when it holds the torrent (it shares on from the new folder and keeps it
// across restarts), else on disk; the list's target and the download's folder change together, so
// that a recheck, a start and a deletion with files all find the files where they went. UI thread,
// except the move itself.

#include "app/app.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

namespace torrents {

// The torrent's folder once the download's list target is `to`: `to` itself for a torrent of its
// own folder (a new name renames that folder), else the folder `to` is in, for the one file the
// torrent has, which keeps its name. The refusal, ready to show, when the move would rename that
// file or move it out of its folder inside the torrent.
[[nodiscard]] std::expected<std::filesystem::path, std::string> folder_after_move(const store::Item& item,
                                                                                  const std::filesystem::path& to);

// Moves the torrent download `id` (not running) to the list target `to`. A finished one moves its
// files off the UI thread, its outcome in `App::moves` like any file move's, its torrent pending
// meanwhile; one that has downloaded nothing takes the new target and folder at once. A refusal
// (the torrent busy with an action, another row of the list carrying the same torrent, whose files
// the session keeps in the same place, or a rename it cannot take) shows its notice and changes
// nothing; a download partly done is left alone.
void start_torrent_move(app::App& app, std::uint64_t id, const std::filesystem::path& to);

}  // namespace torrents
