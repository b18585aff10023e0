#pragma once
// One running session of the BitTorrent engine and what the program asks of it: checking .torrent
// bytes, listing a torrent, adding one to download, its status and pausing it. The engine's types
// stay inside; every call blocks its caller only as long as the engine needs to answer.

#include "torrent/listed_torrent.h"
#include "torrent/torrent_error.h"
#include "torrent/torrent_source.h"

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace torrent {

struct SessionConfig {
  std::filesystem::path home{};  // holds "session" and the default save folder "unsorted"
  bool incoming = true;
  bool port_mapping = true;  // UPnP and NAT-PMP
  bool dht = true;
  bool local_discovery = true;
  // Only the loopback interface: no DHT, discovery or port mapping whatever the switches say.
  // Tests use it so that nothing leaves the machine.
  bool loopback_only = false;
};

enum class TorrentPhase { Checking, Downloading, Finished, Paused, Error };

[[nodiscard]] const char* phase_name(TorrentPhase phase);

struct TorrentStatus {
  TorrentPhase phase = TorrentPhase::Checking;
  std::uint64_t downloaded = 0;
  std::uint64_t size = 0;
  double download_rate = 0;  // bytes per second
  std::uint64_t peers = 0;
  std::uint64_t peers_seen = 0;
  std::optional<std::string> error{};
};

struct AddOptions {
  std::filesystem::path folder{};                        // where the torrent's files go
  std::optional<std::vector<std::uint64_t>> files{};     // file numbers; all when absent
  std::vector<std::string> peers{};                      // "address:port" to connect to first
  bool start_paused = false;
};

class TorrentSession {
 public:
  ~TorrentSession();
  TorrentSession(const TorrentSession&) = delete;
  TorrentSession& operator=(const TorrentSession&) = delete;

  [[nodiscard]] static std::expected<std::unique_ptr<TorrentSession>, TorrentError> open(const SessionConfig& config);

  // The listening port of the session (0 while it has none).
  [[nodiscard]] std::uint16_t port() const;

  // Learns a torrent's name and files without downloading: .torrent bytes are read here, a magnet
  // link asks the peers for the metadata until the limit passes.
  [[nodiscard]] std::expected<ListedTorrent, TorrentError> list(const TorrentSource& source,
                                                                std::chrono::milliseconds limit);
  // Adds .torrent bytes to download; the info hash text.
  [[nodiscard]] std::expected<std::string, TorrentError> add(const std::string& bytes, const AddOptions& options);
  [[nodiscard]] std::expected<TorrentStatus, TorrentError> status(const std::string& info_hash);
  [[nodiscard]] std::expected<void, TorrentError> pause(const std::string& info_hash);
  // Pauses every torrent and ends the engine's work.
  void stop();

 private:
  struct Impl;
  explicit TorrentSession(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// Parses the bytes, lets the engine build the file list and checks every file name.
[[nodiscard]] std::optional<TorrentError> check_torrent_bytes(const std::string& bytes);

// The info hash of .torrent bytes as 40 lower-case hexadecimal digits, or none when they don't parse.
[[nodiscard]] std::optional<std::string> info_hash_of(const std::string& bytes);

}  // namespace torrent
