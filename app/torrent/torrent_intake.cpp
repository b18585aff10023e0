#include "app/torrent/torrent_intake.h"
#include "errors/error_texts.h"

#include "app/jobs/jobs.h"
#include "app/jobs/running_job.h"
#include "app/list/list_ops.h"
#include "texts/ui_language.h"
#include "app/network/network_slots.h"
#include "app/queues/queue_pick.h"
#include "app/torrent/adapter_bind.h"
#include "app/torrent/kept_torrent.h"
#include "app/torrent/left_out_trackers.h"
#include "app/torrent/session_settings.h"
#include "app/torrent/torrent_files_removal.h"
#include "app/torrent/torrent_job.h"
#include "app/torrent/torrent_list_entry.h"
#include "app/torrent/torrent_upkeep.h"
#include "app/torrent/torrents_state.h"
#include "core/runtime.h"
#include "torrent/torrent_key.h"
#include "torrent/torrent_source.h"

#include <asio/post.hpp>

#include <algorithm>
#include <span>

#include <fmt/format.h>

namespace torrents {
namespace {

bool carried_by_other(const app::App& app, const store::Item& item) {
  for (const auto& entry : app.items) {
    if (entry.item.id != item.id && entry.item.torrent && entry.item.torrent->hash == item.torrent->hash) return true;
  }
  return false;
}

}  // namespace

void ensure_torrents(app::App& app) {
  if (!app.torrents) {
    app.torrents = std::make_shared<TorrentsState>();
    if (app.runtime != nullptr) {
      auto* runtime = app.runtime;
      app.torrents->post = [runtime](std::function<void()> work) { asio::post(runtime->blocking_executor(), std::move(work)); };
    }
  }
  if (!app.torrent_upkeep) app.torrent_upkeep = std::make_shared<Upkeep>();
}

bool torrent_in_list(const app::App& app, std::string_view info_hash) {
  const auto hash = torrent::normal_key(info_hash);
  return hash && std::ranges::any_of(app.items, [&](const app::ListEntry& entry) {
           return entry.item.torrent && entry.item.torrent->hash == *hash;
         });
}

AddTorrentOutcome add_accepted_torrent(app::App& app, const AddTorrentRequest& request, std::string* error) {
  ensure_torrents(app);
  const auto hash = torrent::normal_key(request.info_hash);
  if (!hash) {
    if (error) *error = "not an info hash";
    return AddTorrentOutcome::NotKept;
  }
  if (torrent_in_list(app, *hash)) return AddTorrentOutcome::AlreadyInList;
  if (auto saved = save_kept_torrent(*hash, request.torrent_bytes); !saved) {
    if (error) *error = std::move(saved.error());
    return AddTorrentOutcome::NotKept;
  }
  // The list shows and opens the file of a one-file torrent, else its folder.
  auto files = torrent::metadata_files(request.torrent_bytes);
  if (!files) {
    if (error) *error = errors::torrent_error_text(files.error());
    return AddTorrentOutcome::NotKept;
  }
  const torrent::ListedTorrent listed{.name = request.name, .info_hash = *hash, .files = std::move(*files)};
  app::AddRequest add;
  add.address = magnet_link(*hash, request.name, request.peers);
  add.target = list_target_path(listed, request.folder, request.files);
  add.category = request.category;
  add.size = request.size;
  add.source = request.is_magnet ? "from a magnet link" : "from a torrent file";
  const auto id = app::add_item(app, std::move(add));
  auto* entry = app::find_entry(app, id);
  if (entry == nullptr) return AddTorrentOutcome::NotKept;
  store::TorrentSpec spec;
  spec.hash = *hash;
  spec.files = request.files;
  spec.folder = torrent::output_folder(listed, request.folder);
  spec.in_order = request.in_order;
  spec.left_out = stored_left_out(request.left_out);
  // Said once in the download's log; the Trackers tab says it while the download is there.
  for (const store::LeftOutTracker& tracker : spec.left_out) app::push_shown_message(app, entry->item, left_out_text(tracker));
  entry->item.torrent = std::move(spec);
  // As every download added: the list points at it, and its commands act on it.
  app::select_only(app, id);
  app.dirty = true;
  if (request.start_now && app.held_starts) {
    // A hand-off's download starts once it is on disk, after its sender's verdict.
    app.held_starts->emplace_back(id, !request.no_progress_window);
  } else if (request.start_now) {
    app::start_download(app, id, !request.no_progress_window);
  } else if (request.queue && *request.queue < app.queues.size()) {
    auto& items = app.queues[*request.queue].items;
    if (std::find(items.begin(), items.end(), id) == items.end()) items.push_back(id);
  } else {
    app::download_later(app, std::span<const std::uint64_t>(&id, 1), false);
  }
  return AddTorrentOutcome::Added;
}

void hand_session_config(app::App& app) {
  ensure_torrents(app);
  // An adapter that is not connected gives no address here; the session start reports it.
  auto adapter = adapter_bind_address(settings::current_adapter());
  auto config = session_settings(app.settings, torrents_folder(), adapter ? std::move(*adapter) : std::nullopt);
  app.torrents->set_config(std::move(config));
}

void start_torrent_job(app::App& app, app::ListEntry& entry, bool open_window) {
  hand_session_config(app);
  auto& item = entry.item;
  TorrentJob::Start start;
  start.spec = *item.torrent;
  start.address = item.url;
  start.keep = torrents_to_keep(app);
  // Its own limit, else the speed limiter's while that is on.
  start.download_limit = item.own_limit ? item.own_limit : app::global_limit_value(app.settings);
  // Once finished it stays to share while keep-sharing is on; the upkeep's ratio and time limits
  // take it out later.
  start.sharing = app.settings.torrent_keep_sharing;
  auto job = TorrentJob::start(app.torrents, std::move(start));
  app::push_message(app, item, item.downloaded != 0 ? "Resumed" : "Started");
  // The same finish as every other kind of job: last try, status, and the progress window asked for.
  app::finish_job_start(app, entry, std::make_shared<app::RunningJob>(std::move(job)), item.downloaded, open_window);
}

void forget_removed_torrent(app::App& app, const store::Item& item, bool with_files) {
  if (!item.torrent || carried_by_other(app, item)) return;
  ensure_torrents(app);
  const auto folder = torrents_folder();
  const auto kept = folder ? kept_torrent_path(*folder, item.torrent->hash) : std::nullopt;
  // The file list is read before its kept .torrent goes: the session may no longer hold the torrent.
  std::optional<std::string> bytes;
  if (kept) {
    if (auto read = torrent::read_torrent_file(*kept)) bytes = std::move(*read);
  }
  std::optional<TorrentFilesOnDisk> files;
  if (with_files) {
    files = bytes ? torrent_files_on_disk(*item.torrent, *bytes) : std::nullopt;
    if (!files) files = TorrentFilesOnDisk{};
  }
  app.torrents->remove_torrent(item.torrent->hash, std::move(files), torrent_part_file(*item.torrent, bytes));
  if (kept) {
    std::error_code ignored;
    std::filesystem::remove(*kept, ignored);
  }
}

std::set<std::string> torrents_to_keep(const app::App& app) { return seeding_policy(app).active; }

SeedingPolicy seeding_policy(const app::App& app) {
  const auto& s = app.settings;
  SeedingPolicy out;
  if (s.torrent_stop_ratio_on) out.stop_ratio = static_cast<double>(std::max<std::uint32_t>(s.torrent_stop_ratio, 1)) / 100.0;
  if (s.torrent_stop_minutes_on) out.stop_secs = std::uint64_t{std::max<std::uint32_t>(s.torrent_stop_minutes, 1)} * 60;
  for (const auto& entry : app.items) {
    const auto& item = entry.item;
    if (!item.torrent) continue;
    if (item.status != store::DownloadStatus::complete) {
      out.active.insert(item.torrent->hash);
      continue;
    }
    if (!s.torrent_keep_sharing) continue;
    // The share ratio is uploaded over downloaded bytes; with nothing downloaded it sets no limit.
    const bool ratio_ok = !out.stop_ratio || item.downloaded == 0 ||
                          static_cast<double>(item.torrent->uploaded) / static_cast<double>(item.downloaded) <
                              *out.stop_ratio;
    const bool time_ok = !out.stop_secs || item.torrent->seeded_secs < *out.stop_secs;
    if (ratio_ok && time_ok) out.active.insert(item.torrent->hash);
  }
  return out;
}

void toggle_torrent_order(app::App& app, std::uint64_t id, bool in_order_switch) {
  auto* entry = app::find_entry(app, id);
  if (entry == nullptr || !entry->item.torrent) return;
  auto& spec = *entry->item.torrent;
  (in_order_switch ? spec.in_order : spec.ends_first) = !(in_order_switch ? spec.in_order : spec.ends_first);
  if (entry->job && entry->job->job) {
    if (auto* job = entry->job->job->torrent()) job->set_piece_order(TorrentJob::piece_order(spec.in_order, spec.ends_first));
  }
  app.dirty = true;
}

}  // namespace torrents
