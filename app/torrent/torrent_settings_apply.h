#pragma once
// The torrent settings window's slot: opened from the current settings (an open window stays as
// it is), and OK's values carried into the settings and the running torrents: the network block
// for the next session, the upload limit at once, finished torrents resumed when their sharing
// limits changed, sharing turned on or off, the magnet and .torrent handler set. UI thread.
#include "app/app.h"
#include "app/torrent/torrent_settings_form.h"

namespace torrents {

void open_torrent_settings(app::App& app);

void apply_torrent_settings(app::App& app, const TorrentSettingsValues& values);

}  // namespace torrents
