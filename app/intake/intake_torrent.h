#pragma once
// Torrent intake: a magnet link goes to the debrid account for torrents when the user sends
// torrents there; anything else (a .torrent file or address, or no source at all) waits in the
// torrent add window for the user's choice of files and folder. UI thread.

#include <optional>
#include <string>

#include "app/app.h"
#include "app/intake/request_setup.h"

namespace app {

// `source`: a magnet link or a .torrent file, or none (the window asks). `request`: the request
// settings of a .torrent web address, which never goes through debrid here. While the add window
// is open a new source is dropped.
void intake_torrent(App& app, std::optional<std::string> source, std::optional<RequestSetup> request);

// The debrid route alone: true when `source` is a magnet link and the user sends torrents to a
// debrid account, which now has it as a download.
bool intake_torrent_via_debrid(App& app, std::string_view source);

}  // namespace app
