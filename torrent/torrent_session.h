#pragma once
// One running session of the BitTorrent engine and what the program asks of it: checking .torrent
// bytes, listing a torrent, adding one to download, its status and the per-torrent operations. The
// session keeps its torrents in "session" under its home (entries, .torrent files, piece maps) and
// its DHT nodes in "dht.json", so they survive restarts. The engine's types stay inside; every call
// blocks its caller only as long as the engine needs to answer, and any thread may call.

#include "torrent/listed_torrent.h"
#include "torrent/listing_progress.h"
#include "torrent/torrent_error.h"
#include "torrent/torrent_source.h"

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace torrent {

struct SessionConfig {
  std::filesystem::path home{};  // holds "session" and the default save folder "unsorted"
  bool incoming = true;
  bool port_mapping = true;  // UPnP and NAT-PMP
  bool dht = true;
  bool local_discovery = true;
  // "host:port" of a SOCKS5 proxy for peers and trackers: no DHT, discovery or incoming
  // connections, and udp trackers are not usable.
  std::optional<std::string> proxy{};
  // The proxy's user name and password (RFC 1929), when it asks for a login.
  std::optional<std::pair<std::string, std::string>> proxy_login{};
  std::optional<std::filesystem::path> block_list{};  // a converted block list, loaded when it exists
  // The chosen network adapter's address (IPv4 or IPv6 text): the session listens on it and its
  // connections and HTTP requests leave from it; no port mapping or local discovery then.
  std::optional<std::string> adapter_address{};
  // An address to bind to whatever the adapter: it wins over the adapter's for listening.
  std::optional<std::string> bind_address{};
  std::uint16_t port = 0;                              // 0: any free port
  std::uint64_t download_limit = 0;                    // session-wide, bytes per second, 0 unlimited
  std::uint64_t upload_limit = 0;
  // The session will hold one torrent (a command's): its threads, queues and buffers are sized
  // for that instead of for a full list.
  bool one_torrent = false;
};

// Bytes per second the engine is given: 0 (unlimited) when off or 0, else at least 16,384 and at
// most 4,294,967,295.
[[nodiscard]] std::uint32_t effective_rate(bool on, std::uint64_t rate);

// Finished: all chosen data is present (seeding).
enum class TorrentPhase { Checking, Downloading, Finished, Paused, Error };

[[nodiscard]] const char* phase_name(TorrentPhase phase);

struct TorrentStatus {
  TorrentPhase phase = TorrentPhase::Checking;
  std::optional<std::uint64_t> checking{};   // bytes checked so far while Checking
  std::vector<std::uint64_t> file_progress{};  // bytes present per file; empty while checking
  std::uint64_t downloaded = 0;                // bytes of the chosen files present
  std::uint64_t size = 0;                      // bytes of the chosen files
  std::uint64_t uploaded = 0;
  std::uint64_t received = 0;
  double download_rate = 0;  // bytes per second
  double upload_rate = 0;
  std::uint64_t peers = 0;
  std::uint64_t peers_seen = 0;
  std::optional<std::string> error{};
  bool disk_full = false;  // Error: a write found the disk full; resume tries again
};

struct TorrentLimits {
  bool download_on = false;
  std::uint32_t download_rate = 0;  // bytes per second
  bool upload_on = false;
  std::uint32_t upload_rate = 0;
  bool operator==(const TorrentLimits&) const = default;
};

// The order pieces are asked for.
enum class PieceOrder : std::uint8_t { InOrder = 0, InOrderEndsFirst = 1, Normal = 2 };

struct TorrentContents {
  std::vector<TorrentFile> files{};
  std::optional<std::vector<std::uint64_t>> chosen{};  // none: every file
  std::uint32_t piece_length = 0;
};

struct PeerRow {
  std::string address{};
  std::optional<std::string> client{};
  std::optional<std::string> kind{};  // "tcp", "utp" or "socks"
  std::uint64_t received = 0;
  std::uint64_t sent = 0;
};

struct AddOptions {
  std::filesystem::path folder{};                        // where the torrent's files go
  std::optional<std::vector<std::uint64_t>> files{};     // file numbers; all when absent
  std::vector<std::string> peers{};                      // "address:port" to connect to first
  bool start_paused = false;  // its files are checked, then it stays paused until resumed
};

class TorrentSession;
// How a caller opens sessions: `TorrentSession::open`, or a test's own opener.
using SessionOpener =
    std::function<std::expected<std::unique_ptr<TorrentSession>, TorrentError>(const SessionConfig& config)>;

namespace internal {
class SessionTuning;
// `open` with a tuning (none for the program's sessions).
[[nodiscard]] std::expected<std::unique_ptr<TorrentSession>, TorrentError> open_session(
    const SessionConfig& config, std::shared_ptr<const SessionTuning> tuning);
}  // namespace internal

class TorrentSession {
 public:
  ~TorrentSession();
  TorrentSession(const TorrentSession&) = delete;
  TorrentSession& operator=(const TorrentSession&) = delete;

  [[nodiscard]] static std::expected<std::unique_ptr<TorrentSession>, TorrentError> open(const SessionConfig& config);
  // .torrent bytes listed as list() lists them in a session (with a proxy or without) that drops
  // the trackers it may not contact, without any session: no threads, sockets or folders.
  [[nodiscard]] static std::expected<ListedTorrent, TorrentError> list_bytes(const std::string& bytes,
                                                                             bool proxy_in_use = false);

  // The listening port of the session (0 while it has none).
  [[nodiscard]] std::uint16_t port() const;
  // The port the configuration asked for, when another program holds it and the session listens
  // on another (port()); none while it listens where asked, or when it was asked for none.
  [[nodiscard]] std::optional<std::uint16_t> port_in_use() const;

  // Learns a torrent's name and files without downloading: .torrent bytes are read here, a magnet
  // link asks the peers for the metadata until the limit passes or `progress` (when given) is
  // stopped, counting into it how the search for peers goes.
  [[nodiscard]] std::expected<ListedTorrent, TorrentError> list(const TorrentSource& source,
                                                                std::chrono::milliseconds limit,
                                                                std::shared_ptr<ListingRecord> progress = {});
  // Adds .torrent bytes to download; the info hash text.
  [[nodiscard]] std::expected<std::string, TorrentError> add(const std::string& bytes, const AddOptions& options);
  // Removes the torrent (its files kept) and adds the new bytes with its folder, chosen files,
  // paused state, limits and piece order; with `recheck` its piece map is dropped first, so every
  // piece on disk is checked again.
  [[nodiscard]] std::expected<void, TorrentError> readd(const std::string& info_hash, const std::string& bytes,
                                                        bool recheck);
  [[nodiscard]] std::expected<TorrentStatus, TorrentError> status(const std::string& info_hash);
  [[nodiscard]] bool has_torrent(const std::string& info_hash);
  // The key the session holds a torrent under when `info_hash` finds it: the same, or for a hybrid
  // torrent named by its shortened version-2 hash (as earlier versions named it) the version-1
  // hash. Every call here takes either.
  [[nodiscard]] std::optional<std::string> held_key(const std::string& info_hash);
  // Lower-case info hashes of every torrent held, in no set order.
  [[nodiscard]] std::vector<std::string> hashes();
  // A torrent still checking its files is paused once the check ends, unless resumed before.
  [[nodiscard]] std::expected<void, TorrentError> pause(const std::string& info_hash);
  [[nodiscard]] std::expected<void, TorrentError> resume(const std::string& info_hash);
  // Removes the torrent and its entry; with `delete_files` its downloaded files too, else the
  // engine's hidden part file when the torrent is whole with every file chosen (nothing needs it
  // then). NotInList when the engine does not hold it (a kept entry it could not load is dropped
  // all the same).
  [[nodiscard]] std::expected<void, TorrentError> forget(const std::string& info_hash, bool delete_files);
  // Moves the torrent's files (and its hidden part file) into `folder`, which becomes the folder
  // it is kept with; the folders they leave inside its old one go when empty, the old one stays.
  // Never over a file there: any of them already in `folder` fails the move. A move the engine
  // cannot finish leaves the torrent with its files where they were (on another file system the
  // copies it made may stay in `folder`). Nothing for the folder it has. Blocks until the engine
  // has moved them.
  [[nodiscard]] std::expected<void, TorrentError> move_storage(const std::string& info_hash,
                                                               const std::filesystem::path& folder);
  // Removes a torrent that is not coming back: its files kept, but the engine's hidden part file
  // (the pieces it shares with files not chosen) deleted from the torrent's folder.
  [[nodiscard]] std::expected<void, TorrentError> finish(const std::string& info_hash);
  [[nodiscard]] std::optional<TorrentLimits> limits(const std::string& info_hash);
  // The engine is told only when a limit changes; rates follow `effective_rate`.
  [[nodiscard]] std::expected<void, TorrentError> set_limits(const std::string& info_hash, bool download_on,
                                                             std::uint64_t download_rate, bool upload_on,
                                                             std::uint64_t upload_rate);
  [[nodiscard]] std::expected<void, TorrentError> set_piece_order(const std::string& info_hash, PieceOrder order);
  // Chooses the files to download (none: all).
  [[nodiscard]] std::expected<void, TorrentError> choose_files(const std::string& info_hash,
                                                               const std::optional<std::vector<std::uint64_t>>& files);
  [[nodiscard]] std::optional<TorrentContents> contents(const std::string& info_hash);
  // Most received first, then by address text.
  [[nodiscard]] std::vector<PeerRow> peer_list(const std::string& info_hash);
  [[nodiscard]] std::vector<bool> piece_map(const std::string& info_hash);
  // The engine's trackers of the torrent, sorted.
  [[nodiscard]] std::vector<std::string> tracker_list(const std::string& info_hash);
  // Connects the torrent to these peers ("address:port"; texts that are no address are skipped).
  [[nodiscard]] std::expected<void, TorrentError> connect_peers(const std::string& info_hash,
                                                                const std::vector<std::string>& peers);
  // Asks the torrent's trackers for peers now.
  [[nodiscard]] std::expected<void, TorrentError> reannounce(const std::string& info_hash);
  void set_download_limit(bool on, std::uint64_t rate);
  void set_upload_limit(bool on, std::uint64_t rate);
  // Saves every torrent's entry and piece map now (the session also does so every few seconds).
  void save();
  // Pauses every torrent, saves their entries and the DHT nodes and ends the engine's work.
  void stop();

 private:
  friend std::expected<std::unique_ptr<TorrentSession>, TorrentError> internal::open_session(
      const SessionConfig& config, std::shared_ptr<const internal::SessionTuning> tuning);
  struct Impl;
  explicit TorrentSession(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// Parses the bytes, lets the engine build the file list and checks every file name.
[[nodiscard]] std::optional<TorrentError> check_torrent_bytes(const std::string& bytes);

// The checked file list of .torrent bytes.
[[nodiscard]] std::expected<std::vector<TorrentFile>, TorrentError> metadata_files(const std::string& bytes);

// "magnet:?xt=urn:btih:<hash>&dn=<name>&tr=<tracker>..." with form-encoded values; none when the
// bytes are no torrent.
[[nodiscard]] std::optional<std::string> magnet_from_torrent(const std::string& bytes);

// The name of the engine's hidden part file of .torrent bytes, in the torrent's folder (".<hash>.parts",
// the hash being the version-2 one, shortened, of a torrent that has one); none when they don't parse.
[[nodiscard]] std::optional<std::string> part_file_name(const std::string& bytes);

// The info hash of .torrent bytes as 40 lower-case hexadecimal digits (the version-1 hash of a hybrid
// torrent, which magnet links and other programs name it by), or none when they don't parse.
[[nodiscard]] std::optional<std::string> info_hash_of(const std::string& bytes);

}  // namespace torrent
