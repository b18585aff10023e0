#pragma once
// The inside of a TorrentSession, shared by the files that implement its operations.

#include "torrent/internal/disk_flushes.h"
#include "torrent/internal/metainfo.h"
#include "torrent/internal/session_tuning.h"
#include "torrent/session_file.h"
#include "torrent/torrent_session.h"

#include <libtorrent/session.hpp>
#include <libtorrent/time.hpp>
#include <libtorrent/torrent_handle.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace torrent {

namespace internal {

// "address:port", an IPv6 address in brackets; none for anything else.
[[nodiscard]] std::optional<lt::tcp::endpoint> parse_peer(const std::string& text);
// Rates in bytes per second, 0 unlimited.
void apply_limits(const lt::torrent_handle& handle, std::uint64_t download, std::uint64_t upload);
void apply_piece_order(const lt::torrent_handle& handle, std::uint8_t order);

// Whether a progress value seen while a torrent is checking has stood still for more than 4 whole
// seconds: one entry per key, its value and when that value was first seen.
class ProgressWatch {
 public:
  bool unchanged(const std::string& key, std::uint64_t progress, std::chrono::steady_clock::time_point now);
  void drop(const std::string& key);

 private:
  std::mutex mutex_;
  std::map<std::string, std::pair<std::uint64_t, std::chrono::steady_clock::time_point>, std::less<>> table_;
};

}  // namespace internal

// The peers kept with each torrent across restarts, at most.
inline constexpr std::size_t kKeptPeers = 50;

// Below this much room left a file system counts as full.
inline constexpr std::uint64_t kNearlyFull = 1'048'576;

struct TorrentSession::Impl {
  std::filesystem::path home;
  std::filesystem::path session_dir;
  std::filesystem::path default_folder;
  bool proxy_in_use = false;
  std::shared_ptr<const internal::SessionTuning> tuning;  // a test session's; none in the program
  lt::session session;

  std::mutex add_mutex;  // one add (or re-add) at a time
  std::mutex entries_mutex;
  std::map<std::string, SessionEntry> entries;  // what is kept of each torrent, by key
  // Entries of "session.json" this session could not load (say a .torrent file it could not read):
  // saved as they were, so that the next start tries them again; a forget drops one.
  std::map<std::string, SessionEntry> unloaded;

  std::mutex pause_mutex;
  std::set<std::string> deferred_pauses;
  // Torrents stopped because a write found the disk full, by key: they read as failed with that
  // until resumed.
  std::mutex disk_mutex;
  std::set<std::string> disk_full;
  std::map<std::string, lt::time_point> resumed_at;  // when each was last resumed from it
  // The peers a torrent knew when it was paused, with their listening ports (those that called in
  // too, once they told theirs), by key; taken by its resume. None when it knew a peer it banned.
  std::mutex paused_peers_mutex;
  std::map<std::string, std::vector<lt::tcp::endpoint>> paused_peers;
  // The port the configuration asked for (0: any) and the listen list as configured; whether
  // another program held that port, so that the session listens on another.
  std::uint16_t asked_port = 0;
  std::string listen_interfaces;
  std::atomic<bool> port_taken{false};
  std::atomic<std::uint16_t> moved_to{0};  // the port the sockets were moved to
  std::atomic<bool> moved{false};          // and listen there now
  internal::ProgressWatch progress;
  internal::DiskFlushes flushes;

  // The engine's answers to moves of a torrent's files, by key, until the move that asked takes
  // its own: none when the files moved, else the engine's error text.
  std::mutex moves_mutex;
  std::condition_variable moves_answered;
  std::map<std::string, std::optional<std::string>> move_answers;

  // The partial pieces last written, by key.
  std::mutex partial_mutex;
  std::map<std::string, PartialPieces> partial_written;

  std::mutex worker_mutex;
  std::condition_variable worker_wake;
  bool stopping = false;
  std::thread worker;  // deferred pauses and periodic saves

  // Magnet links being listed on other threads: stop() has them end before it ends the engine,
  // whose handles they are still asking.
  std::mutex listings_mutex;
  std::condition_variable listings_done;
  int listings = 0;
  std::atomic<bool> ending_listings{false};

  Impl(lt::session_params params, const SessionConfig& config, std::shared_ptr<const internal::SessionTuning> tuning);
  [[nodiscard]] bool keeps_local_trackers() const { return tuning && tuning->keeps_local_trackers(); }
  void add_tuned_peers(lt::add_torrent_params& params) const {
    if (tuning) tuning->add_peers(params);
  }
  ~Impl();

  [[nodiscard]] std::optional<lt::torrent_handle> find(const std::string& key);
  // From the alerts, on the worker thread.
  void move_listening();
  void note_file_error(const lt::torrent_handle& handle, const lt::error_code& error, lt::time_point when);
  // Marks the torrent stopped for a full disk and pauses it. Throws when it left the session.
  void stop_for_full_disk(const lt::torrent_handle& handle, const std::string& key);
  [[nodiscard]] bool is_disk_full(const std::string& key);
  // Whether the torrent was stopped for a full disk (it no longer counts as such).
  bool clear_disk_full(const std::string& key);
  // The entry of a torrent changed by `edit` and saved; nothing when it has none.
  template <class Edit>
  void edit_entry(const std::string& key, Edit edit) {
    {
      const std::lock_guard lock(entries_mutex);
      const auto it = entries.find(key);
      if (it == entries.end()) return;
      edit(it->second);
    }
    save_entries();
  }
  // Takes the torrent out of the engine with `flags` and drops what is kept of it.
  [[nodiscard]] std::expected<void, TorrentError> remove(const std::string& info_hash, lt::remove_flags_t flags);
  void save_entries();
  // The piece maps that differ from the saved ones, by key.
  [[nodiscard]] std::map<std::string, std::vector<bool>> changed_piece_maps();
  // Saves them now: for a session that stops, or a torrent taken out and added again, whose
  // writes the engine finishes before it lets the files go.
  void save_piece_maps();
  // Holds them until their pieces are written, then saves them (see DiskFlushes).
  void hold_piece_maps();
  void save_written_piece_maps();
  // Keeps the peers a torrent called, at its pause; its peer list's come with the alert.
  void keep_paused_peers(const std::string& key, std::vector<lt::tcp::endpoint> peers);
  // The peers kept for the torrent at its pause, taken; none when none were kept.
  [[nodiscard]] std::optional<std::vector<lt::tcp::endpoint>> take_paused_peers(const std::string& key);
  // Takes the engine's alerts: the flushes that came back, the moves of files done or failed, the
  // peers of paused torrents and the peers each torrent knows (into its entry). The number of
  // answers to save_resume_data calls.
  std::size_t take_alerts();
  // Asks the torrents that are not paused for the peers they know; they come as alerts.
  void ask_known_peers();
  // At the stop: asks every torrent for the peers it knows and takes the answers, for at most `limit`.
  void collect_known_peers(std::chrono::milliseconds limit);
  // Keeps the peers of the torrent's peer list where they listen, in its entry: those it is
  // connected to first, at most kKeptPeers.
  void keep_known_peers(const lt::torrent_handle& handle, const std::vector<lt::tcp::endpoint>& peers);
  // Keeps the blocks on disk of the torrent's pieces begun in its partial pieces file, when they
  // changed (they come with the same alerts as its peers).
  void keep_partial_pieces(const std::string& key, const std::map<lt::piece_index_t, lt::bitfield>& unfinished);
  // Hands a move of the torrent's files the engine's answer (none: moved).
  void answer_move(const lt::torrent_handle& handle, std::optional<std::string> failure);
  // Deletes the torrent's partial pieces file.
  void drop_partial_pieces(const std::string& key);
  void run_worker();
  void run_deferred_pauses();
  void stop_worker();
};

}  // namespace torrent
