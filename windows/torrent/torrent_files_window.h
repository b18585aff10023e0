#pragma once
// The torrent files window ("torrent-files-" and the download's id): the files of a torrent
// download with a check mark each, their sizes and how much of each is there, "Select all",
// and Open, Open folder and Close. Every change of the check marks is handed back in the frame
// it was made and applied to the download while the window stays open. UI thread, inside a frame.
#include <cstdint>
#include <optional>

#include "app/app.h"
#include "app/torrent/files_dialog_state.h"
#include "ui/dialog/dialog_runner.h"

namespace torrentfiles {

enum class FilesOutcome : std::uint8_t { open, closed };

// One frame of the body at the pane's content corner: true when the window is to close (Close or
// Escape; `out` stays empty then); otherwise `out` gets the choice when the check marks changed.
bool files_dialog_body(dialog::BodyContext& b, torrents::TorrentFilesDialog& dialog,
                       std::optional<torrents::FileChoice>& out);

// Shows the window for one frame; the body's latest choice replaces `dialog.pending`.
FilesOutcome open_torrent_files_window(app::App& app);

// The main window's dialog pass: runs App::torrent_files, applies each choice as it is made and
// empties the slot when the window closes.
void run_torrent_files_window(app::App& app);

}  // namespace torrentfiles
