#pragma once
// Torrents added without a window (the headless mode, paired devices, the automation interface):
// the torrent is read in the background (a magnet link's metadata, a .torrent address fetched, a
// .torrent file read) and, once listed, added with all its files to its category's folder, started
// or queued. The logic step finishes the additions whose reading has ended. UI thread.

#include <cstddef>
#include <optional>
#include <string>

#include "app/app.h"

namespace app {

struct RequestSetup;  // app/intake/request_setup.h

// What the torrent comes from: exactly one of the three.
struct TorrentAddSource {
  std::optional<std::string> magnet{};              // a magnet link
  std::optional<std::string> torrent_bytes{};       // the content of a .torrent file
  std::optional<std::string> file{};                // a .torrent file on disk
  std::optional<url::Url> web{};                    // a .torrent web address, fetched with `request`
  std::shared_ptr<const RequestSetup> request{};    // the request settings of `web`
};

// How the listed torrent is added.
struct TorrentAddChoice {
  std::optional<settings::Category> category{};  // none: Torrents
  bool later = false;                            // queued in `queue` instead of started
  std::size_t queue = 0;
};

// Starts reading the torrent; false (and nothing started) when the App has no background runtime.
bool start_torrent_add(App& app, TorrentAddSource source, TorrentAddChoice choice);

// Adds every torrent whose reading has ended; a failure is logged. Called by the logic step.
// True when one ended.
bool finish_torrent_adds(App& app);

// Torrents still being read.
[[nodiscard]] std::size_t torrent_adds_waiting(const App& app);

}  // namespace app
