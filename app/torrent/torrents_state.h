#pragma once
// The App's hold on the torrent session: the wanted configuration, the session slot (started
// lazily by the first task that needs it, stopped when idle), the torrents folder with its kept
// .torrent files, removals asked while no session can take them, and the results of torrent
// actions. UI-thread calls never wait for the engine: they only try the slot.

#include "app/torrent/torrent_files_removal.h"
#include "torrent/torrent_session.h"

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace torrents {

// "torrents" in the data folder; none without a data folder.
[[nodiscard]] std::optional<std::filesystem::path> torrents_folder();

// The kept .torrent file of a download: "files/<hash>.torrent" in the torrents folder. None when
// `hash` is no info hash, so a stored text never names another path.
[[nodiscard]] std::optional<std::filesystem::path> kept_torrent_path(const std::filesystem::path& folder,
                                                                     std::string_view hash);

struct JobResult {
  enum class Kind : std::uint8_t { Recheck, Reannounce, AddTrackers, ChooseFiles };
  std::string hash{};
  Kind kind = Kind::Recheck;
  bool ok = true;
  std::size_t added = 0;  // AddTrackers: trackers added
  std::string error{};
};

using SessionPtr = std::shared_ptr<torrent::TorrentSession>;

// How long a listing waits for a magnet's metadata.
inline constexpr std::chrono::seconds kListingLimit{180};

class TorrentsState {
 public:
  // The configuration the next session starts with (home = the torrents folder); none when the
  // settings can't make one (the torrent proxy is on but no SOCKS5 proxy is set). UI thread.
  void set_config(std::optional<torrent::SessionConfig> config);
  // The session-wide limits, applied to a running session when they changed and to every session
  // when it starts. UI thread; never waits for a start.
  void set_upload_limit(bool on, std::uint64_t rate);
  void set_download_limit(bool on, std::uint64_t rate);

  // The running session, or starts one: repairs and loads the kept torrents, runs the removals
  // queued meanwhile, pauses those in `keep` and forgets the others (files kept). Blocks; call
  // from a worker. The error text is ready to show.
  [[nodiscard]] std::expected<SessionPtr, std::string> start_session(const std::set<std::string>& keep);
  // .torrent bytes listed as the session lists them (its trackers filtered by its proxy choice),
  // without starting one. Never waits.
  [[nodiscard]] std::expected<torrent::ListedTorrent, torrent::TorrentError> list_bytes(const std::string& bytes);
  // The running session; none while there is none or a start holds the slot. Never waits.
  [[nodiscard]] SessionPtr running();
  // Forgets a torrent now when a session runs, else queues the removal for the next start, which
  // runs it before anything else. With `files` (delete with files) the session deletes them; when
  // it does not hold the torrent (finished and let go, or no session runs), they are deleted from
  // that list, and what could not be is kept for `take_undeleted`. The engine's hidden part file
  // (`part_file`, in the torrent's folder) goes in every case: nothing needs it once the download
  // has left the list. Never waits for the engine: the work runs on `post`.
  void remove_torrent(const std::string& hash, std::optional<TorrentFilesOnDisk> files,
                      std::optional<std::filesystem::path> part_file = std::nullopt);
  // The files removals could not delete since the last call.
  [[nodiscard]] std::vector<FileNotDeleted> take_undeleted();

  // Stops the session when `always`, or when its configuration is not the wanted one. Blocks.
  void stop_session(bool always);
  // Takes the running session out of the slot and stops it on `post`; nothing while a start holds
  // the slot (that session, made with the newest settings, stays). Never waits.
  void shut_down_session();

  // Torrents an action is working on (their jobs show "checking").
  void mark_pending(const std::string& hash, bool on);
  [[nodiscard]] bool is_pending(const std::string& hash);

  void push_result(JobResult result);
  [[nodiscard]] std::vector<JobResult> take_results();

  // Runs `work` off the UI thread (the App's blocking pool); tests may run it inline.
  std::function<void(std::function<void()>)> post = [](std::function<void()> work) { work(); };
  // How long the reads of `torrent_read.h` wait for a magnet's metadata; tests shorten it.
  std::chrono::milliseconds listing_limit = kListingLimit;
  // Opens the session; tests put their own loopback sessions with extra peers here.
  torrent::SessionOpener open_session = [](const torrent::SessionConfig& config) {
    return torrent::TorrentSession::open(config);
  };

 private:
  void apply_removals(const SessionPtr& session);

  std::mutex slot_mutex_;  // held for a whole start
  SessionPtr session_;
  std::optional<torrent::SessionConfig> applied_;

  std::mutex mutex_;  // the small shared parts below
  std::optional<torrent::SessionConfig> wanted_;
  bool wanted_set_ = false;  // before the first hand-over a session starts with the defaults
  std::optional<std::pair<bool, std::uint64_t>> upload_limit_;
  std::optional<std::pair<bool, std::uint64_t>> download_limit_;
  std::vector<std::pair<std::string, bool>> removals_;
  SessionPtr live_;  // the running session as removals see it
  std::set<std::string> pending_;
  std::vector<JobResult> results_;
  // Shared with the posted work, which may end after a caller let go of this state.
  struct Undeleted {
    std::mutex mutex;
    std::vector<FileNotDeleted> files;
  };
  std::shared_ptr<Undeleted> undeleted_ = std::make_shared<Undeleted>();
};

}  // namespace torrents
