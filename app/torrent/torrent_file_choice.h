#pragma once
// The files of a torrent download chosen in the torrent files window: stored with the download,
// logged, and handed to the torrent session. UI thread.

#include <cstdint>

#include "app/app.h"
#include "app/torrent/files_dialog_state.h"

namespace app {

// Stores the choice when it differs from the download's (every file counts as no choice), logs
// "{n} files chosen to download" and asks the session for those files; a download that does not
// run stays stopped. An unchanged choice, or an id without a torrent download, does nothing.
void apply_torrent_file_choice(App& app, std::uint64_t id, const torrents::FileChoice& choice);

// Opens the torrent files window of the download, replacing an open one; nothing when the
// download has no torrent part or its file list cannot be read.
void open_torrent_files(App& app, std::uint64_t id);

}  // namespace app
