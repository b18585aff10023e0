#pragma once
// The system's opentracker, a BitTorrent tracker, on a free 127.0.0.1 port (HTTP and UDP) for swarm
// tests. It serves only the info hashes it was started with (its whitelist). As root it is shut in
// its own temporary folder and runs as "nobody". The child dies with the thread that made it, so
// build it on a thread that outlives it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include <sys/types.h>

#include "testing/temp_folder.h"

namespace fixture {

class OpenTracker {
 public:
  // The installed program; none when opentracker is not installed (tests skip then).
  [[nodiscard]] static std::optional<std::filesystem::path> program();

  // `info_hashes`: 40 hexadecimal digits each. Returns once the tracker accepts connections;
  // throws std::runtime_error with its output when it can't start.
  explicit OpenTracker(const std::vector<std::string>& info_hashes);
  ~OpenTracker();  // SIGTERM, then SIGKILL; reaped; the folder removed
  OpenTracker(const OpenTracker&) = delete;
  OpenTracker& operator=(const OpenTracker&) = delete;

  [[nodiscard]] std::uint16_t port() const { return port_; }
  // "http://127.0.0.1:PORT/announce"
  [[nodiscard]] std::string announce_url() const;
  // The seeders the tracker knows for the torrent (its scrape answer); 0 when it can't be asked.
  [[nodiscard]] std::uint64_t seeders(std::string_view info_hash) const;

 private:
  TempFolder folder_{"zd-opentracker"};  // removed after the tracker has stopped
  std::filesystem::path dir_ = folder_.path();
  std::uint16_t port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace fixture
