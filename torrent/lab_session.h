#pragma once
// Sessions for the tests: swarms on this computer, nothing leaving the machine. Built into the
// test library only (zd_torrent_lab), never into the program.

#include "torrent/torrent_session.h"

#include <expected>
#include <memory>
#include <string>
#include <vector>

namespace torrent {

struct LabSwitches {
  // Only the loopback interface: no DHT, discovery or port mapping whatever the configuration says,
  // and incoming connections taken even with a proxy.
  bool loopback_only = true;
  // Trackers on this computer are kept, so a swarm on 127.0.0.1 can meet through a real tracker.
  bool keep_local_trackers = false;
  // "address:port" of peers every torrent of the session connects to, also after a restart.
  std::vector<std::string> peers{};
};

[[nodiscard]] std::expected<std::unique_ptr<TorrentSession>, TorrentError> open_lab_session(
    const SessionConfig& config, LabSwitches switches);

}  // namespace torrent
