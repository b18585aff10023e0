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
  // A magnet download kept with the failure of an earlier listing, started again: it gives way to
  // the torrent once listed, or shows the new failure.
  std::optional<std::uint64_t> retried{};
};

// Starts reading the torrent; false (and nothing started) when the App has no background runtime.
// A magnet link (unless `choice.retried` names its row) is listed at once as a download that gets
// the torrent's details, which gives way to the torrent once listed, or shows why it could not be.
bool start_torrent_add(App& app, TorrentAddSource source, TorrentAddChoice choice);

// Adds every torrent whose reading has ended. A magnet link that could not be listed (no peer sent
// its file list in time) stays in the list as a failed download with that error, which starting
// again lists anew; other failures are logged. Called by the logic step. True when one ended.
bool finish_torrent_adds(App& app);

// Starts listing the magnet link of a failed download kept by `finish_torrent_adds` again (nothing
// while that runs already); false when `id` is no such download or the App can't read torrents.
bool retry_magnet_download(App& app, std::uint64_t id);

// True while the magnet link of download `id` is being listed (its row reads as getting the
// torrent's details).
[[nodiscard]] bool torrent_being_listed(const App& app, std::uint64_t id);

// The content of a .torrent file listed here and now (no session, no peers) and added as
// `choice` says: the download is in the list when this returns, its start held like any other
// hand-off's (`App::held_starts`). The error text when the bytes are no torrent or it can't be kept;
// a torrent already in the list is no error.
[[nodiscard]] std::optional<std::string> add_torrent_file_now(App& app, const std::string& bytes, TorrentAddChoice choice);

// Torrents still being read.
[[nodiscard]] std::size_t torrent_adds_waiting(const App& app);

}  // namespace app
