#pragma once
// The add-trackers window's slot: opened on a torrent download, its typed list checked on OK and
// handed to the torrent as an AddTrackers action. UI thread.
#include <cstdint>
#include <string>

#include "app/app.h"
#include "app/slots/window_slots.h"

namespace torrents {

// Opens the window for the download `id` when it is a torrent download, in place of one open.
void open_add_trackers(app::App& app, std::uint64_t id);

// OK: the typed list checked; its message in the window's error when it fails (the window stays),
// else the trackers handed to the torrent. True when the window may close.
bool confirm_add_trackers(app::App& app, app::AddTrackersWindow& window);

}  // namespace torrents
