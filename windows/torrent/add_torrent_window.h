#pragma once
// The add-torrent window ("add-torrent"): a magnet link or a .torrent file or address read in the
// background, its files as a tree with a check mark each, the folder to save to, the search for a
// magnet link's peers while it runs, "Files already there" before an add over existing files, and
// Download Now, Later and Cancel. UI thread, inside a frame.
#include <optional>

#include "app/app.h"
#include "app/torrent/add_torrent_form.h"
#include "ui/dialog/dialog_runner.h"

namespace torrentdlg {

enum class AddAnswer : std::uint8_t { accept_now, accept_later, cancel };

// One frame of the body at the pane's content corner; none while the window stays as it is.
[[nodiscard]] std::optional<AddAnswer> add_torrent_body(dialog::BodyContext& b, app::App& app,
                                                        torrents::AddTorrentForm& form);

// The dialog pass's step on App::torrent_add_dialog: the form made when the window first shows,
// the lookup's answer taken, the question asked, the accepted torrent added, the slot emptied
// when the window ends.
void run_add_torrent_window(app::App& app);

}  // namespace torrentdlg
