#include "app/torrent/torrents_state.h"
#include "errors/error_texts.h"

#include "app/network/network_slots.h"
#include "texts/ui_language.h"
#include "app/torrent/adapter_bind.h"
#include "app/torrent/session_settings.h"
#include "ipc/data_folder.h"
#include "torrent/torrent_key.h"

#include <fmt/format.h>

namespace torrents {
namespace {

bool same_config(const torrent::SessionConfig& a, const torrent::SessionConfig& b) {
  return a.home == b.home && a.incoming == b.incoming && a.port_mapping == b.port_mapping && a.dht == b.dht &&
         a.local_discovery == b.local_discovery && a.proxy == b.proxy &&
         a.block_list == b.block_list && a.port == b.port && a.adapter_address == b.adapter_address &&
         a.bind_address == b.bind_address;
}

}  // namespace

std::optional<std::filesystem::path> torrents_folder() {
  const auto data = ipc::data_dir();
  if (!data) return std::nullopt;
  return *data / "torrents";
}

std::optional<std::filesystem::path> kept_torrent_path(const std::filesystem::path& folder, std::string_view hash) {
  const auto key = torrent::normal_key(hash);
  if (!key) return std::nullopt;
  return folder / "files" / (*key + ".torrent");
}

void TorrentsState::set_config(std::optional<torrent::SessionConfig> config) {
  const std::lock_guard lock(mutex_);
  wanted_ = std::move(config);
  wanted_set_ = true;
}

void TorrentsState::set_upload_limit(bool on, std::uint64_t rate) {
  {
    const std::lock_guard lock(mutex_);
    if (upload_limit_ == std::pair{on, rate}) return;
    upload_limit_ = {on, rate};
  }
  if (auto session = running()) session->set_upload_limit(on, rate);
}

void TorrentsState::set_download_limit(bool on, std::uint64_t rate) {
  {
    const std::lock_guard lock(mutex_);
    if (download_limit_ == std::pair{on, rate}) return;
    download_limit_ = {on, rate};
  }
  if (auto session = running()) session->set_download_limit(on, rate);
}

std::expected<SessionPtr, std::string> TorrentsState::start_session(const std::set<std::string>& keep) {
  const std::lock_guard slot(slot_mutex_);
  if (session_) return session_;
  const auto folder = torrents_folder();
  if (!folder) return std::unexpected(std::string(i18n::tr("no data folder for torrents")));
  auto adapter = adapter_bind_address(settings::current_adapter());
  if (!adapter) return std::unexpected(std::move(adapter.error()));
  std::optional<torrent::SessionConfig> config;
  std::optional<std::pair<bool, std::uint64_t>> upload;
  std::optional<std::pair<bool, std::uint64_t>> download;
  {
    const std::lock_guard lock(mutex_);
    config = wanted_set_ ? wanted_ : session_settings(settings::Settings{}, folder, std::nullopt);
    upload = upload_limit_;
    download = download_limit_;
  }
  if (!config) {
    return std::unexpected(std::string(i18n::tr("Torrent settings say to use the proxy, but Proxy / Socks has no SOCKS5 proxy")));
  }
  config->adapter_address = std::move(*adapter);
  auto opened = open_session(*config);
  if (!opened) {
    return std::unexpected(
        fmt::format(fmt::runtime(i18n::tr("torrents could not start: {}")), errors::torrent_error_text(opened.error())));
  }
  SessionPtr session(std::move(*opened));
  // First the removals asked meanwhile: a torrent deleted with its files must not be forgotten
  // without them by the loop below.
  apply_removals(session);
  // The list may name a torrent by another key than the session (see `held_key`).
  std::set<std::string> held;
  for (const auto& hash : keep) {
    if (auto key = session->held_key(hash)) held.insert(std::move(*key));
  }
  for (const auto& hash : session->hashes()) {
    if (held.contains(hash)) {
      (void)session->pause(hash);
    } else {
      (void)session->forget(hash, false);
    }
  }
  if (download) session->set_download_limit(download->first, download->second);
  if (upload) session->set_upload_limit(upload->first, upload->second);
  session_ = session;
  applied_ = config;
  return session;
}

void TorrentsState::apply_removals(const SessionPtr& session) {
  // Taking the queue and publishing the session happen under one lock, so a removal asked at any
  // moment is either in the queue taken here or sees the session.
  std::vector<std::pair<std::string, bool>> removals;
  {
    const std::lock_guard lock(mutex_);
    removals.swap(removals_);
    live_ = session;
  }
  // Without its files a torrent leaves with its part file (the engine deletes it once it let the
  // torrent go, where a deletion beside it could be written over).
  for (const auto& [hash, delete_files] : removals) (void)(delete_files ? session->forget(hash, true) : session->finish(hash));
}

std::expected<torrent::ListedTorrent, torrent::TorrentError> TorrentsState::list_bytes(const std::string& bytes) {
  if (const auto session = running()) return session->list({.kind = torrent::TorrentSource::Kind::TorrentBytes, .data = bytes}, {});
  bool proxy = false;
  {
    const std::lock_guard lock(mutex_);
    proxy = wanted_ && wanted_->proxy;
  }
  return torrent::TorrentSession::list_bytes(bytes, proxy);
}

SessionPtr TorrentsState::running() {
  std::unique_lock slot(slot_mutex_, std::try_to_lock);
  if (!slot.owns_lock()) return nullptr;
  return session_;
}

void TorrentsState::remove_torrent(const std::string& hash, std::optional<TorrentFilesOnDisk> files,
                                   std::optional<std::filesystem::path> part_file) {
  SessionPtr session;
  const bool with_files = files.has_value();
  {
    const std::lock_guard lock(mutex_);
    session = live_;
    // A start in progress (or the next one) takes it over: the removal is never lost.
    if (!session) removals_.emplace_back(hash, with_files);
  }
  if (!session && !files && !part_file) return;
  post([session, hash, files = std::move(files), part_file = std::move(part_file), undeleted = undeleted_] {
    if (session) {
      const auto forgotten = files ? session->forget(hash, true) : session->finish(hash);
      if (!forgotten && forgotten.error().kind != torrent::TorrentError::Kind::NotInList) return;
      // The engine took its part file with it.
      if (forgotten && !files) return;
    }
    // No engine holds the torrent (a start in progress deletes the part file as it forgets it).
    if (part_file) {
      std::error_code ignored;
      std::filesystem::remove(*part_file, ignored);
    }
    // The session's engine takes the files and the folders inside the torrent's own folder, not
    // that one: the kept list takes them too (what the engine took first is no longer there), and
    // then the folders the torrent made, the torrent's own folder among them.
    if (!files) return;
    auto failed = delete_torrent_files(*files);
    if (failed.empty()) return;
    const std::lock_guard lock(undeleted->mutex);
    for (auto& file : failed) undeleted->files.push_back(std::move(file));
  });
}

std::vector<FileNotDeleted> TorrentsState::take_undeleted() {
  const std::lock_guard lock(undeleted_->mutex);
  return std::exchange(undeleted_->files, {});
}

void TorrentsState::stop_session(bool always) {
  SessionPtr session;
  {
    const std::lock_guard slot(slot_mutex_);
    if (!session_) return;
    bool changed = true;
    {
      const std::lock_guard lock(mutex_);
      changed = !wanted_ || !applied_ || !same_config(*wanted_, *applied_);
    }
    if (!always && !changed) return;
    session = std::move(session_);
    applied_.reset();
    const std::lock_guard lock(mutex_);
    live_.reset();
  }
  session->stop();
}

void TorrentsState::shut_down_session() {
  SessionPtr session;
  {
    std::unique_lock slot(slot_mutex_, std::try_to_lock);
    if (!slot.owns_lock() || !session_) return;
    session = std::move(session_);
    applied_.reset();
    const std::lock_guard lock(mutex_);
    live_.reset();
  }
  post([session] { session->stop(); });
}

void TorrentsState::mark_pending(const std::string& hash, bool on) {
  const std::lock_guard lock(mutex_);
  if (on) {
    pending_.insert(hash);
  } else {
    pending_.erase(hash);
  }
}

bool TorrentsState::is_pending(const std::string& hash) {
  const std::lock_guard lock(mutex_);
  return pending_.contains(hash);
}

void TorrentsState::push_result(JobResult result) {
  const std::lock_guard lock(mutex_);
  results_.push_back(std::move(result));
}

std::vector<JobResult> TorrentsState::take_results() {
  const std::lock_guard lock(mutex_);
  return std::exchange(results_, {});
}

}  // namespace torrents
