#pragma once
// The torrent half of the per-frame result handling: the session's configuration and upload
// limit, the results of torrent actions as log lines, uploaded bytes and seeding time, sharing
// limits, the end of piece checks and stopping an idle session. UI thread.

#include "app/app.h"

#include <chrono>
#include <map>
#include <optional>
#include <string>

namespace torrents {

struct BlocklistState;

// How long a session may stand idle before it is stopped: 60 s; in test mode (VORQ_TEST_DRIVER=1)
// VORQ_TEST_TORRENT_IDLE_SECS, whole seconds from 1 to 3600, stands for it, so that a test sees
// the stop, or that nothing is stopped, without waiting a minute.
[[nodiscard]] std::chrono::seconds idle_stop_time();

struct Upkeep {
  std::map<std::string, bool> checking{};  // hash → report the end of the check
  // Torrents the session checks while they have no job: hash → (bytes checked, bytes in all).
  std::map<std::string, std::pair<std::uint64_t, std::uint64_t>> disk_checks{};
  std::map<std::string, std::uint64_t> uploaded_seen{};
  std::optional<std::chrono::steady_clock::time_point> shared_at{};
  std::optional<std::chrono::steady_clock::time_point> counters_saved_at{};
  std::optional<std::chrono::steady_clock::time_point> idle_since{};
  std::chrono::seconds idle_stop = idle_stop_time();
  std::set<std::string> stopping{};  // hashes whose sharing stop was asked (asked once)
  std::optional<bool> keep_sharing_seen{};  // none until the first frame
  std::shared_ptr<BlocklistState> blocklist{};
  const void* port_told{};  // the session whose taken listening port the logs are told of
  std::string port_note{};  // what they are told, which the running torrents' rows show too
  std::set<std::uint64_t> port_told_ids{};  // the downloads whose logs have it, in that session
};

// Once per frame, from the logic step.
void handle_torrent_results(app::App& app);

}  // namespace torrents
