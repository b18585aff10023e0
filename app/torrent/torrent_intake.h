#pragma once
// Taking a torrent the user accepted into the list, starting and removing torrent downloads, the
// seeding policy and the piece-order switches. UI thread.

#include "app/app.h"
#include "torrent/trackers.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace torrents {

struct AddTorrentRequest {
  std::string torrent_bytes{};
  std::string info_hash{};
  std::string name{};                // the torrent's name
  std::filesystem::path folder{};    // the chosen folder; a torrent of several files gets a folder in it
  std::optional<std::vector<std::uint64_t>> files{};  // none: all
  std::uint64_t size = 0;            // bytes of the chosen files
  settings::Category category = settings::BuiltinCategory::torrents;
  bool is_magnet = false;
  std::string magnet{};              // the link, when `is_magnet`
  std::vector<std::string> peers{};  // "address:port" of the link's peers, kept in the download's address
  std::vector<trackers::LeftOutTracker> left_out{};  // its trackers the session never contacts
  bool in_order = false;
  bool start_now = true;
  std::optional<std::size_t> queue{};  // the queue of a download not started now; none: the application's choice
  bool no_progress_window = false;     // a download started now opens no progress window
};

enum class AddTorrentOutcome : std::uint8_t { Added, AlreadyInList, NotKept };

struct SeedingPolicy {
  std::optional<double> stop_ratio{};
  std::optional<std::uint64_t> stop_secs{};
  std::set<std::string> active{};  // info hashes that may stay in the session
};

// The torrent parts of the App, made once (no-op when they exist).
void ensure_torrents(app::App& app);

// Whether a torrent download of the list carries the torrent of `info_hash` (any form).
[[nodiscard]] bool torrent_in_list(const app::App& app, std::string_view info_hash);

// Adds the accepted torrent as a download. The duplicate check runs against the list as it is now:
// a torrent already there is refused. The .torrent bytes are kept first; failing that, nothing is
// added. With `start_now` the download starts and opens its progress window (unless
// `no_progress_window`); otherwise it joins the request's queue, or without one the queue
// `app::download_later` gives it (the "Download later" picker when that is asked for).
AddTorrentOutcome add_accepted_torrent(app::App& app, const AddTorrentRequest& request, std::string* error = nullptr);

// Hands the session configuration made from the settings to the torrent state (the next session
// starts with it; a running one is replaced when idle).
void hand_session_config(app::App& app);

// Starts the torrent job of a download (called by start_download for downloads with a torrent part).
void start_torrent_job(app::App& app, app::ListEntry& entry, bool open_window);

// A torrent download leaves the list: its torrent is forgotten (files deleted with `with_files`) and
// its kept .torrent file deleted, unless another download carries the same torrent.
void forget_removed_torrent(app::App& app, const store::Item& item, bool with_files);

[[nodiscard]] SeedingPolicy seeding_policy(const app::App& app);

// The keep set: the info hashes of the list's torrent downloads, except complete ones whose
// sharing has ended (keep-sharing off, or a share ratio or sharing time reached).
[[nodiscard]] std::set<std::string> torrents_to_keep(const app::App& app);

// Flips `in_order` (or `ends_first`) and hands the new order to a running torrent.
void toggle_torrent_order(app::App& app, std::uint64_t id, bool in_order_switch);

}  // namespace torrents
