#pragma once
// The torrent settings window ("torrent-settings"): keep sharing and its ratio and time limits,
// the magnet and .torrent handler, incoming connections and their port, UPnP, DHT, local peers,
// the SOCKS5 proxy, stopping the idle engine, the upload limit and the block list. OK and Enter
// apply what the boxes read (app/torrent/torrent_settings_apply.h); Cancel, Escape and the
// caption's close drop it. UI thread, inside a frame.
#include <optional>

#include "app/app.h"
#include "ui/dialog/dialog_runner.h"

namespace torrentdlg {

// One frame of the body: none while open, true for OK or Enter, false for Cancel or Escape.
[[nodiscard]] std::optional<bool> torrent_settings_body(dialog::BodyContext& b, torrents::TorrentSettingsForm& form);

// The dialog pass's step on App::torrent_settings.
void run_torrent_settings_window(app::App& app);

}  // namespace torrentdlg
