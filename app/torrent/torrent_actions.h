#pragma once
// The four commands on a torrent download: check every piece again, ask the trackers again, add
// trackers, choose files. Each runs off the UI thread; while it runs the torrent is pending (its
// job shows "checking") and its result comes back through the state's result list. UI thread.

#include "app/app.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace torrents {

struct TorrentAction {
  enum class Kind : std::uint8_t { Recheck, Reannounce, AddTrackers, ChooseFiles };
  Kind kind = Kind::Recheck;
  std::vector<std::string> trackers{};                 // AddTrackers
  std::optional<std::vector<std::uint64_t>> files{};   // ChooseFiles: none for all
  bool stay_stopped = false;                           // ChooseFiles on a download that is not running
};

// Starts the action for the download `id`; false when it has no torrent part or an action for
// its torrent still runs.
bool run_torrent_action(app::App& app, std::uint64_t id, TorrentAction action);

}  // namespace torrents
