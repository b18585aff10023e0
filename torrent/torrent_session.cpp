#include "torrent/torrent_session.h"

#include "torrent/internal/add_params.h"
#include "torrent/internal/dht_file.h"
#include "torrent/internal/host_port.h"
#include "torrent/internal/file_bytes.h"
#include "torrent/internal/session_impl.h"
#include "torrent/internal/ip_filter_file.h"
#include "torrent/internal/listen_ports.h"
#include "torrent/internal/listing_watch.h"
#include "torrent/internal/metainfo.h"
#include "torrent/internal/one_torrent_sizing.h"
#include "torrent/internal/plain_file_disk.h"
#include "torrent/name_safety.h"
#include "torrent/torrent_key.h"
#include "torrent/trackers.h"

#include "ipc/safe_save.h"

#include <libtorrent/add_torrent_params.hpp>
#include <libtorrent/alert_types.hpp>
#include <libtorrent/bdecode.hpp>
#include <libtorrent/bencode.hpp>
#include <libtorrent/entry.hpp>
#include <libtorrent/error_code.hpp>
#include <libtorrent/magnet_uri.hpp>
#include <libtorrent/session.hpp>
#include <libtorrent/session_params.hpp>
#include <libtorrent/settings_pack.hpp>
#include <libtorrent/torrent_handle.hpp>
#include <libtorrent/torrent_info.hpp>
#include <libtorrent/torrent_status.hpp>
#include <libtorrent/ip_filter.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <thread>

#include <cerrno>

namespace torrent {
namespace {

using namespace std::chrono_literals;

using internal::add_params;
using internal::checked_info;
using internal::free_port_for_both;
using internal::key_text;
using internal::listing_of;
using internal::metainfo_bytes;
using internal::parse_key;
using internal::parse_peer;
using internal::with_port;

// The engine's error with each underlying cause after ": ".
std::string full_text(const lt::error_code& ec) { return ec.message(); }

std::string peer_text(const lt::tcp::endpoint& endpoint) {
  if (endpoint.address().is_v6()) return fmt::format("[{}]:{}", endpoint.address().to_string(), endpoint.port());
  return fmt::format("{}:{}", endpoint.address().to_string(), endpoint.port());
}

// The nodes of the session's DHT routing tables, read at most once a second while a listing waits
// (the engine copies its tables for it).
class DhtNodeCount {
 public:
  DhtNodeCount(lt::session& session, std::shared_ptr<ListingRecord> record)
      : session_(session), record_(std::move(record)) {}

  void update() {
    const auto now = std::chrono::steady_clock::now();
    if (!record_ || !record_->dht || now - read_ < 1s) return;
    read_ = now;
    const auto state = session_.session_state(lt::session::save_dht_state).dht_state;
    record_->dht_nodes = state.nodes.size() + state.nodes6.size();
  }

 private:
  lt::session& session_;
  std::shared_ptr<ListingRecord> record_;
  std::chrono::steady_clock::time_point read_{};
};

}  // namespace

namespace internal {

std::optional<lt::tcp::endpoint> parse_peer(const std::string& text) {
  const auto host_port = parse_host_port(text);
  if (!host_port) return std::nullopt;
  return lt::tcp::endpoint(host_port->first, host_port->second);
}

void apply_piece_order(const lt::torrent_handle& handle, std::uint8_t order) {
  if (order == static_cast<std::uint8_t>(PieceOrder::Normal)) {
    handle.unset_flags(lt::torrent_flags::sequential_download);
  } else {
    handle.set_flags(lt::torrent_flags::sequential_download);
  }
  const auto info = handle.torrent_file();
  if (!info || info->num_pieces() == 0) return;
  // Every piece takes the highest priority of the files it holds bytes of, which also drops an
  // earlier raise; ends-first then raises the first and last pieces holding chosen bytes, never a
  // piece of files left out alone.
  const auto& storage = info->files();
  const auto file_priorities = handle.get_file_priorities();
  std::vector<lt::download_priority_t> pieces(static_cast<std::size_t>(info->num_pieces()), lt::dont_download);
  std::optional<int> first;
  int last = 0;
  for (const auto index : storage.file_range()) {
    const auto number = static_cast<std::size_t>(static_cast<int>(index));
    const auto priority = number < file_priorities.size() ? file_priorities[number] : lt::default_priority;
    if (priority == lt::dont_download || storage.file_size(index) == 0) continue;
    const auto begin = static_cast<int>(storage.map_file(index, 0, 1).piece);
    const auto end = static_cast<int>(storage.map_file(index, storage.file_size(index) - 1, 1).piece);
    for (int piece = begin; piece <= end; ++piece) {
      pieces[static_cast<std::size_t>(piece)] = std::max(pieces[static_cast<std::size_t>(piece)], priority);
    }
    first = std::min(first.value_or(begin), begin);
    last = std::max(last, end);
  }
  if (first && order == static_cast<std::uint8_t>(PieceOrder::InOrderEndsFirst)) {
    pieces[static_cast<std::size_t>(*first)] = lt::top_priority;
    pieces[static_cast<std::size_t>(last)] = lt::top_priority;
  }
  handle.prioritize_pieces(pieces);
}

void apply_limits(const lt::torrent_handle& handle, std::uint64_t download, std::uint64_t upload) {
  handle.set_download_limit(static_cast<int>(std::min<std::uint64_t>(download, std::numeric_limits<int>::max())));
  handle.set_upload_limit(static_cast<int>(std::min<std::uint64_t>(upload, std::numeric_limits<int>::max())));
}

}  // namespace internal

const char* phase_name(TorrentPhase phase) {
  switch (phase) {
    case TorrentPhase::Checking:
      return "checking";
    case TorrentPhase::Downloading:
      return "downloading";
    case TorrentPhase::Finished:
      return "finished";
    case TorrentPhase::Paused:
      return "paused";
    case TorrentPhase::Error:
      return "error";
  }
  return "error";
}

std::uint32_t effective_rate(bool on, std::uint64_t rate) {
  if (!on || rate == 0) return 0;
  return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(rate, 16384, 4294967295u));
}

namespace internal {

bool ProgressWatch::unchanged(const std::string& key, std::uint64_t progress, std::chrono::steady_clock::time_point now) {
  const std::lock_guard lock(mutex_);
  auto [it, fresh] = table_.try_emplace(key, progress, now);
  if (!fresh && it->second.first != progress) it->second = {progress, now};
  return now - it->second.second >= std::chrono::seconds(5);
}

void ProgressWatch::drop(const std::string& key) {
  const std::lock_guard lock(mutex_);
  table_.erase(key);
}

}  // namespace internal

TorrentSession::Impl::Impl(lt::session_params params, const SessionConfig& config,
                           std::shared_ptr<const internal::SessionTuning> tuning)
    : home(config.home),
      session_dir(config.home / "session"),
      default_folder(config.home / "unsorted"),
      proxy_in_use(config.proxy.has_value()),
      tuning(std::move(tuning)),
      session(std::move(params)) {}

TorrentSession::Impl::~Impl() { stop_worker(); }

std::optional<lt::torrent_handle> TorrentSession::Impl::find(const std::string& key) {
  const auto hash = parse_key(key);
  if (!hash) return std::nullopt;
  auto handle = session.find_torrent(*hash);
  if (!handle.is_valid()) return std::nullopt;
  return handle;
}

void TorrentSession::Impl::save_entries() {
  std::vector<SessionEntry> list;
  {
    const std::lock_guard lock(entries_mutex);
    for (auto& [key, entry] : entries) {
      try {
        if (const auto handle = find(key)) {
          std::vector<std::string> urls;
          for (const auto& tracker : handle->trackers()) urls.push_back(tracker.url);
          entry.trackers = std::move(urls);
        }
      } catch (const std::exception&) {
        // Gone meanwhile: the entry keeps the trackers it had.
      }
      list.push_back(entry);
    }
    for (const auto& [key, entry] : unloaded) {
      if (!entries.contains(key)) list.push_back(entry);
    }
  }
  (void)write_session_entries(session_dir, list);
}

std::map<std::string, std::vector<bool>> TorrentSession::Impl::changed_piece_maps() {
  std::vector<std::string> keys;
  {
    const std::lock_guard lock(entries_mutex);
    for (const auto& [key, entry] : entries) keys.push_back(key);
  }
  std::map<std::string, std::vector<bool>> out;
  for (const auto& key : keys) {
    const auto handle = find(key);
    if (!handle) continue;
    lt::torrent_status st;
    try {
      st = handle->status(lt::torrent_handle::query_pieces);
    } catch (const std::exception&) {
      continue;  // left the session meanwhile
    }
    // A torrent still checking has no trustworthy piece record yet.
    if (st.state == lt::torrent_status::checking_files || st.state == lt::torrent_status::checking_resume_data ||
        !st.has_metadata) {
      continue;
    }
    std::vector<bool> pieces(static_cast<std::size_t>(st.pieces.size()));
    for (std::size_t i = 0; i < pieces.size(); ++i) pieces[i] = st.pieces[lt::piece_index_t(static_cast<int>(i))];
    if (read_piece_map(piece_map_path(session_dir, key)) != pieces) out.emplace(key, std::move(pieces));
  }
  return out;
}

void TorrentSession::Impl::save_piece_maps() {
  for (const auto& [key, pieces] : changed_piece_maps()) (void)write_piece_map(piece_map_path(session_dir, key), pieces);
}

void TorrentSession::Impl::hold_piece_maps() {
  for (auto& [key, pieces] : changed_piece_maps()) {
    const auto handle = find(key);
    if (!handle) continue;
    flushes.hold_piece_map(key, std::move(pieces), [&handle] {
      try {
        handle->flush_cache();
      } catch (const std::exception&) {
        // It left the session since the look-up: its map is dropped with it.
      }
    });
  }
}

void TorrentSession::Impl::save_written_piece_maps() {
  for (const auto& [key, pieces] : flushes.take_written_maps()) {
    // Forgotten while its flush was on its way: no map comes back for it.
    if (find(key)) (void)write_piece_map(piece_map_path(session_dir, key), pieces);
  }
}

std::size_t TorrentSession::Impl::take_alerts() {
  std::vector<lt::alert*> alerts;
  session.pop_alerts(&alerts);
  std::size_t answers = 0;
  for (const auto* alert : alerts) {
    if (lt::alert_cast<lt::save_resume_data_failed_alert>(alert)) ++answers;
    if (const auto* failed = lt::alert_cast<lt::listen_failed_alert>(alert)) {
      if (failed->port == asked_port && failed->error == boost::system::errc::address_in_use) move_listening();
    } else if (const auto* listening = lt::alert_cast<lt::listen_succeeded_alert>(alert)) {
      // The engine moved on to a port after the one asked for by itself, for one kind of socket;
      // or the sockets came up where they were moved.
      if (listening->port != asked_port) move_listening();
      if (moved_to.load() != 0 && listening->port == moved_to.load() &&
          listening->socket_type == lt::socket_type_t::tcp) {
        moved.store(true);
      }
    } else if (const auto* file = lt::alert_cast<lt::file_error_alert>(alert)) {
      note_file_error(file->handle, file->error, file->timestamp());
    }
    if (const auto* saved = lt::alert_cast<lt::save_resume_data_alert>(alert)) {
      ++answers;
      try {
        keep_known_peers(saved->handle, saved->params.peers);
        const auto key = internal::key_of(saved->handle);
        keep_partial_pieces(key, saved->params.unfinished_pieces);
        const std::lock_guard lock(paused_peers_mutex);
        // A banned peer is known only to the engine's peer list, which must then stay as it is.
        if (!saved->params.banned_peers.empty()) {
          paused_peers.erase(key);
        } else if (const auto kept = paused_peers.find(key); kept != paused_peers.end()) {
          for (const auto& peer : saved->params.peers) {
            if (std::find(kept->second.begin(), kept->second.end(), peer) == kept->second.end()) kept->second.push_back(peer);
          }
        }
      } catch (const std::exception&) {
        // The torrent left the session meanwhile.
      }
    }
    if (const auto* moved = lt::alert_cast<lt::storage_moved_alert>(alert)) {
      answer_move(moved->handle, std::nullopt);
    } else if (const auto* unmoved = lt::alert_cast<lt::storage_moved_failed_alert>(alert)) {
      answer_move(unmoved->handle, unmoved->error.message());
    }
    if (const auto* flushed = lt::alert_cast<lt::cache_flushed_alert>(alert)) {
      try {
        flushes.answered(internal::key_of(flushed->handle));
      } catch (const std::exception&) {
        // The torrent left the session meanwhile.
      }
    }
  }
  return answers;
}

void TorrentSession::Impl::keep_known_peers(const lt::torrent_handle& handle, const std::vector<lt::tcp::endpoint>& peers) {
  const auto key = internal::key_of(handle);
  // The engine's list holds the peers it may call: those that listen where it met them, and those
  // that called in and told their listening port. Banned ones are not among them.
  std::vector<lt::peer_info> connected;
  handle.get_peer_info(connected);
  const auto is_connected = [&](const lt::tcp::endpoint& peer) {
    return std::any_of(connected.begin(), connected.end(),
                       [&](const lt::peer_info& info) { return info.ip.address() == peer.address(); });
  };
  std::vector<lt::tcp::endpoint> ordered(peers.begin(), peers.end());
  std::stable_partition(ordered.begin(), ordered.end(), is_connected);
  std::vector<std::string> texts;
  for (const auto& peer : ordered) {
    if (texts.size() == kKeptPeers) break;
    texts.push_back(peer_text(peer));
  }
  const std::lock_guard lock(entries_mutex);
  if (const auto it = entries.find(key); it != entries.end()) it->second.peers = std::move(texts);
}

void TorrentSession::Impl::keep_partial_pieces(const std::string& key,
                                               const std::map<lt::piece_index_t, lt::bitfield>& unfinished) {
  // Held while the file is written, so that a forget (which drops the entry first, the file
  // after) never leaves one behind.
  const std::lock_guard entries_lock(entries_mutex);
  if (!entries.contains(key)) return;
  PartialPieces pieces;
  for (const auto& [piece, blocks] : unfinished) {
    std::vector<bool> bits(static_cast<std::size_t>(blocks.size()));
    for (std::size_t i = 0; i < bits.size(); ++i) bits[i] = blocks.get_bit(static_cast<int>(i));
    pieces.emplace(static_cast<std::uint32_t>(static_cast<int>(piece)), std::move(bits));
  }
  const std::lock_guard lock(partial_mutex);
  const auto written = partial_written.find(key);
  if (written != partial_written.end() ? written->second == pieces : pieces.empty()) return;
  const auto path = partial_pieces_path(session_dir, key);
  if (pieces.empty()) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  } else if (!write_partial_pieces(path, pieces)) {
    return;
  }
  partial_written.insert_or_assign(key, std::move(pieces));
}

void TorrentSession::Impl::answer_move(const lt::torrent_handle& handle, std::optional<std::string> failure) {
  try {
    const auto key = internal::key_of(handle);
    {
      const std::lock_guard lock(moves_mutex);
      move_answers.insert_or_assign(key, std::move(failure));
    }
    moves_answered.notify_all();
  } catch (const std::exception&) {
    // The torrent left the session meanwhile: its move waits for it no more.
  }
}

void TorrentSession::Impl::drop_partial_pieces(const std::string& key) {
  const std::lock_guard lock(partial_mutex);
  partial_written.erase(key);
  std::error_code ignored;
  std::filesystem::remove(partial_pieces_path(session_dir, key), ignored);
}

void TorrentSession::Impl::ask_known_peers() {
  std::vector<std::string> keys;
  {
    const std::lock_guard lock(entries_mutex);
    for (const auto& [key, entry] : entries) keys.push_back(key);
  }
  for (const auto& key : keys) {
    try {
      // A paused torrent's list stands still (its pause asked already).
      if (const auto handle = find(key); handle && !(handle->flags() & lt::torrent_flags::paused)) handle->save_resume_data();
    } catch (const std::exception&) {
      // Left the session meanwhile.
    }
  }
}

void TorrentSession::Impl::collect_known_peers(std::chrono::milliseconds limit) {
  std::size_t asked = 0;
  for (const auto& handle : session.get_torrents()) {
    try {
      handle.save_resume_data();
      ++asked;
    } catch (const std::exception&) {
      // Left the session meanwhile.
    }
  }
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::size_t answered = 0;
  while (answered < asked) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) break;
    session.wait_for_alert(std::chrono::duration_cast<lt::time_duration>(deadline - now));
    answered += take_alerts();
  }
}

void TorrentSession::Impl::keep_paused_peers(const std::string& key, std::vector<lt::tcp::endpoint> peers) {
  const std::lock_guard lock(paused_peers_mutex);
  paused_peers[key] = std::move(peers);
}

std::optional<std::vector<lt::tcp::endpoint>> TorrentSession::Impl::take_paused_peers(const std::string& key) {
  const std::lock_guard lock(paused_peers_mutex);
  auto node = paused_peers.extract(key);
  if (node.empty()) return std::nullopt;
  return std::move(node.mapped());
}

void TorrentSession::Impl::move_listening() {
  // Another program holds the port asked for: every socket moves to one port the system has free,
  // so that TCP, uTP, the DHT and the trackers' answers all reach this session on the port it
  // announces. Once: the sockets' own alerts about the new port come back here.
  if (asked_port == 0 || port_taken.exchange(true)) return;
  const std::uint16_t free = free_port_for_both();
  if (free == 0) return;
  moved_to.store(free);
  lt::settings_pack pack;
  pack.set_str(lt::settings_pack::listen_interfaces, with_port(listen_interfaces, free));
  session.apply_settings(std::move(pack));
}

void TorrentSession::Impl::note_file_error(const lt::torrent_handle& handle, const lt::error_code& error,
                                           lt::time_point when) {
  const bool full = error == boost::system::errc::no_space_on_device || error.value() == EDQUOT;
  if (!full) return;
  try {
    // The engine would go on asking for pieces it cannot write: the torrent stops until resumed.
    const std::string key = internal::key_of(handle);
    {
      const std::lock_guard lock(disk_mutex);
      // Writes that failed before the last resume were answered by it.
      if (const auto resumed = resumed_at.find(key); resumed != resumed_at.end() && when < resumed->second) return;
    }
    stop_for_full_disk(handle, key);
  } catch (const std::exception&) {
    // The torrent left the session meanwhile.
  }
}

void TorrentSession::Impl::stop_for_full_disk(const lt::torrent_handle& handle, const std::string& key) {
  {
    const std::lock_guard lock(disk_mutex);
    disk_full.insert(key);
  }
  lt::torrent_handle h = handle;
  h.unset_flags(lt::torrent_flags::auto_managed);
  h.pause();
}

bool TorrentSession::Impl::is_disk_full(const std::string& key) {
  const std::lock_guard lock(disk_mutex);
  return disk_full.contains(key);
}

bool TorrentSession::Impl::clear_disk_full(const std::string& key) {
  const std::lock_guard lock(disk_mutex);
  if (disk_full.erase(key) == 0) return false;
  resumed_at.insert_or_assign(key, lt::clock_type::now());
  return true;
}

void TorrentSession::Impl::run_deferred_pauses() {
  std::vector<std::string> keys;
  {
    const std::lock_guard lock(pause_mutex);
    keys.assign(deferred_pauses.begin(), deferred_pauses.end());
  }
  for (const auto& key : keys) {
    auto handle = find(key);
    try {
      if (handle) {
        const auto state = handle->status().state;
        if (state == lt::torrent_status::checking_files || state == lt::torrent_status::checking_resume_data) continue;
      }
    } catch (const std::exception&) {
      handle.reset();
    }
    {
      const std::lock_guard lock(pause_mutex);
      // A resume took the key out meanwhile: the pause is cancelled.
      if (deferred_pauses.erase(key) == 0) continue;
    }
    if (handle) {
      try {
        handle->unset_flags(lt::torrent_flags::auto_managed);
        handle->pause();
        edit_entry(key, [](SessionEntry& entry) { entry.paused = true; });
      } catch (const std::exception&) {
        // Gone meanwhile: nothing to pause.
      }
    }
  }
}

void TorrentSession::Impl::run_worker() {
  using clock = std::chrono::steady_clock;
  auto next_save = clock::now() + 5s;
  std::unique_lock lock(worker_mutex);
  while (!stopping) {
    worker_wake.wait_for(lock, 100ms);
    if (stopping) break;
    lock.unlock();
    take_alerts();
    save_written_piece_maps();
    run_deferred_pauses();
    if (clock::now() >= next_save) {
      hold_piece_maps();
      ask_known_peers();
      save_entries();
      next_save = clock::now() + 5s;
    }
    lock.lock();
  }
}

void TorrentSession::Impl::stop_worker() {
  if (!worker.joinable()) return;
  // The engine outlives the worker and its wake-up.
  session.set_alert_notify([] {});
  {
    const std::lock_guard lock(worker_mutex);
    stopping = true;
  }
  worker_wake.notify_all();
  worker.join();
}

TorrentSession::TorrentSession(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
TorrentSession::~TorrentSession() = default;

std::uint16_t TorrentSession::port() const { return impl_->session.listen_port(); }

std::optional<std::uint16_t> TorrentSession::port_in_use() const {
  if (!impl_->moved.load()) return std::nullopt;
  return impl_->asked_port;
}

namespace {

std::expected<ListedTorrent, TorrentError> list_filtered_bytes(const std::string& given, bool keep_local_trackers,
                                                               bool proxy_in_use) {
  const auto filtered = keep_local_trackers ? std::nullopt : trackers::filter_torrent_trackers(given, proxy_in_use);
  const std::string& bytes = filtered ? *filtered : given;
  auto info = checked_info(bytes);
  if (!info) return std::unexpected(std::move(info.error()));
  auto listed = listing_of(**info, bytes);
  if (!keep_local_trackers) listed.left_out = trackers::left_out_trackers(trackers::torrent_trackers(given), proxy_in_use);
  return listed;
}

}  // namespace

std::expected<ListedTorrent, TorrentError> TorrentSession::list_bytes(const std::string& bytes, bool proxy_in_use) {
  return list_filtered_bytes(bytes, false, proxy_in_use);
}

std::expected<ListedTorrent, TorrentError> TorrentSession::list(const TorrentSource& source,
                                                               std::chrono::milliseconds limit,
                                                               std::shared_ptr<ListingRecord> progress) {
  if (progress) progress->dht = impl_->session.is_dht_running();
  if (source.kind == TorrentSource::Kind::TorrentBytes) {
    return list_filtered_bytes(source.data, impl_->keeps_local_trackers(), impl_->proxy_in_use);
  }

  // A scheme in capitals ("MAGNET:?") is still a magnet link; the engine reads only "magnet:".
  const auto magnet = magnet_from_text(source.data);
  if (!magnet) return std::unexpected(TorrentError::not_torrent());
  const std::string link = impl_->keeps_local_trackers()
                               ? magnet->data
                               : trackers::filter_magnet_trackers(magnet->data, impl_->proxy_in_use);
  if (progress) progress->trackers = trackers::magnet_trackers(link).size();
  lt::error_code ec;
  lt::add_torrent_params params = lt::parse_magnet_uri(link, ec);
  if (ec) {
    const std::string text = full_text(ec);
    if (text.find("decoding torrent") != std::string::npos || text.find("valid magnet") != std::string::npos ||
        ec == lt::errors::missing_info_hash_in_uri) {
      return std::unexpected(TorrentError::not_torrent());
    }
    return std::unexpected(other_error(text));
  }
  std::vector<std::string> peers;
  for (const auto& peer : params.peers) peers.push_back(peer_text(peer));
  // The link's peers go with every listing: for a torrent no tracker or DHT knows, the download
  // has no others.
  const auto finish = [&](ListedTorrent listed) {
    listed.peers = std::move(peers);
    if (!impl_->keeps_local_trackers()) {
      listed.left_out = trackers::left_out_trackers(trackers::magnet_trackers(magnet->data), impl_->proxy_in_use);
    }
    return listed;
  };
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // Given up by its asker, or the session is stopping.
  const auto stopped = [this, record = progress] {
    return impl_->ending_listings.load() || (record && record->stopped.load());
  };
  // A torrent the session already holds is listed from its own metadata and left alone. One
  // without metadata is another listing of the same link (one still running, or stopped and
  // leaving) and is waited for: adding the link again would only hand back that listing's torrent,
  // which its own listing removes under this one.
  for (;;) {
    const auto held = impl_->session.find_torrent(params.info_hashes.get_best());
    if (!held.is_valid()) break;
    std::shared_ptr<const lt::torrent_info> info;
    try {
      info = held.torrent_file();
    } catch (const std::exception&) {
      // Gone meanwhile: listed from the peers below.
      break;
    }
    if (info && info->is_valid()) {
      std::string bytes = metainfo_bytes(*info);
      auto checked = checked_info(bytes);
      if (!checked) return std::unexpected(std::move(checked.error()));
      std::vector<lt::peer_info> connected;
      try {
        held.get_peer_info(connected);
      } catch (const std::exception&) {
        // Gone meanwhile: the link's own peers are all there are.
      }
      for (const auto& peer : connected) {
        auto text = peer_text(peer.ip);
        if (std::find(peers.begin(), peers.end(), text) == peers.end()) peers.push_back(std::move(text));
      }
      return finish(listing_of(**checked, std::move(bytes)));
    }
    if (stopped() || std::chrono::steady_clock::now() >= deadline) return std::unexpected(TorrentError::no_file_list());
    std::this_thread::sleep_for(50ms);
  }
  {
    const std::lock_guard lock(impl_->listings_mutex);
    if (impl_->ending_listings) return std::unexpected(TorrentError::no_file_list());
    ++impl_->listings;
  }
  struct Counted {
    Impl& impl;
    ~Counted() {
      {
        const std::lock_guard lock(impl.listings_mutex);
        --impl.listings;
      }
      impl.listings_done.notify_all();
    }
  } counted{*impl_};
  params.save_path = impl_->default_folder.string();
  if (progress) {
    params.extensions.push_back([progress, named = params.peers](const lt::torrent_handle&, lt::client_data_t) {
      return std::make_shared<internal::ListingWatch>(progress, named);
    });
  }
  // Nothing is written while the metadata is fetched.
  params.flags |= lt::torrent_flags::upload_mode;
  params.flags &= ~(lt::torrent_flags::paused | lt::torrent_flags::auto_managed);
  const lt::sha1_hash listed_hash = params.info_hashes.get_best();
  const auto handle = impl_->session.add_torrent(std::move(params), ec);
  if (ec) return std::unexpected(other_error(full_text(ec)));
  // The engine takes a torrent out a moment after it is asked to. Until then an add of the same
  // torrent (the download the listing was for, started at once) would be handed this listing's
  // torrent, and lose it with it: the listing returns only once its torrent is gone.
  const auto leave = [&] {
    impl_->session.remove_torrent(handle);
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (impl_->session.find_torrent(listed_hash).is_valid() && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(5ms);
    }
  };

  std::shared_ptr<const lt::torrent_info> info;
  DhtNodeCount dht_nodes(impl_->session, std::move(progress));
  const auto note_peers = [&] {
    std::vector<lt::peer_info> connected;
    handle.get_peer_info(connected);
    for (const auto& peer : connected) {
      auto text = peer_text(peer.ip);
      if (std::find(peers.begin(), peers.end(), text) == peers.end()) peers.push_back(std::move(text));
    }
    dht_nodes.update();
  };
  for (;;) {
    note_peers();
    info = handle.torrent_file();
    if (info && info->is_valid()) {
      note_peers();
      break;
    }
    if (stopped() || std::chrono::steady_clock::now() >= deadline) {
      leave();
      return std::unexpected(TorrentError::no_file_list());
    }
    std::this_thread::sleep_for(50ms);
  }
  leave();
  std::string bytes = metainfo_bytes(*info);
  auto checked = checked_info(bytes);
  if (!checked) return std::unexpected(std::move(checked.error()));
  return finish(listing_of(**checked, std::move(bytes)));
}

std::expected<std::string, TorrentError> TorrentSession::add(const std::string& given, const AddOptions& options) {
  if (auto problem = check_torrent_bytes(given)) return std::unexpected(std::move(*problem));
  const auto filtered =
      impl_->keeps_local_trackers() ? std::nullopt : trackers::filter_torrent_trackers(given, impl_->proxy_in_use);
  const std::string& bytes = filtered ? *filtered : given;
  auto info = checked_info(bytes);
  if (!info) return std::unexpected(std::move(info.error()));
  const std::string expected = key_text((*info)->info_hashes());
  auto params = add_params(*info, options.folder, options.files, false);
  // A torrent added paused still has its files checked; it stops once the check is done.
  if (options.start_paused) params.flags |= lt::torrent_flags::stop_when_ready;
  for (const auto& peer : options.peers) {
    if (const auto endpoint = parse_peer(peer)) params.peers.push_back(*endpoint);
  }
  impl_->add_tuned_peers(params);
  const std::lock_guard add_lock(impl_->add_mutex);
  const bool held = impl_->find(expected).has_value();
  if (!held) internal::give_kept_pieces(params, impl_->session_dir, expected);
  lt::error_code ec;
  const auto handle = impl_->session.add_torrent(std::move(params), ec);
  if (ec) return std::unexpected(other_error(ec.message()));
  const std::string answered = internal::key_of(handle);
  if (answered != expected) {
    return std::unexpected(other_error(fmt::format("the session answered with another torrent ({}) for {}", answered, expected)));
  }
  if (!held) {
    if (!ipc::save_file(kept_torrent_path(impl_->session_dir, expected), bytes)) {
      // Without its .torrent file the torrent would not survive a restart: nothing is added.
      impl_->session.remove_torrent(handle);
      return std::unexpected(other_error("the torrent could not be kept in the session folder"));
    }
    SessionEntry entry;
    entry.info_hash = expected;
    entry.save_path = options.folder.string();
    entry.files = options.files;
    entry.paused = options.start_paused;
    for (const auto& peer : options.peers) {
      if (const auto endpoint = parse_peer(peer); endpoint && entry.peers.size() < kKeptPeers) entry.peers.push_back(peer_text(*endpoint));
    }
    {
      const std::lock_guard lock(impl_->entries_mutex);
      impl_->entries.insert_or_assign(expected, std::move(entry));
    }
    impl_->save_entries();
  }
  return expected;
}

std::expected<void, TorrentError> TorrentSession::readd(const std::string& info_hash, const std::string& bytes,
                                                        bool recheck) {
  if (auto problem = check_torrent_bytes(bytes)) return std::unexpected(std::move(*problem));
  const auto handle = impl_->find(info_hash);
  if (!handle) return std::unexpected(TorrentError::not_in_list());
  std::optional<std::string> key;
  try {
    key = internal::key_of(*handle);
  } catch (const std::exception&) {
    return std::unexpected(TorrentError::not_in_list());
  }
  if (info_hash_of(bytes) != *key) return std::unexpected(other_error("the new .torrent file is another torrent"));
  SessionEntry kept;
  {
    const std::lock_guard lock(impl_->entries_mutex);
    if (const auto it = impl_->entries.find(*key); it != impl_->entries.end()) kept = it->second;
  }
  kept.info_hash = *key;
  try {
    kept.save_path = handle->status(lt::torrent_handle::query_save_path).save_path;
    kept.paused = static_cast<bool>(handle->flags() & lt::torrent_flags::paused);
  } catch (const std::exception&) {
    return std::unexpected(TorrentError::not_in_list());
  }
  const auto path = piece_map_path(impl_->session_dir, *key);
  if (!recheck) impl_->save_piece_maps();
  const auto pieces = recheck ? std::nullopt : read_piece_map(path);
  try {
    impl_->session.remove_torrent(*handle);
  } catch (const std::exception&) {
    // It left the session since the look-up (a finished torrent let go): gone, as asked.
  }
  impl_->flushes.drop(*key);
  // The engine removes a torrent in the background; the add below must not meet the old one.
  for (int i = 0; i < 200 && impl_->find(*key); ++i) std::this_thread::sleep_for(10ms);
  if (recheck) {
    impl_->drop_partial_pieces(*key);
    std::error_code ignored;
    for (int attempt = 0; attempt < 50; ++attempt) {
      if (std::filesystem::remove(path, ignored) || !std::filesystem::exists(path, ignored)) break;
      std::this_thread::sleep_for(100ms);
    }
  }
  {
    const std::lock_guard lock(impl_->entries_mutex);
    impl_->entries.erase(*key);
  }
  if (pieces) (void)write_piece_map(path, *pieces);
  // The peers it knew come along: the engine's list went with the torrent.
  const auto added =
      add(bytes, {.folder = kept.save_path, .files = kept.files, .peers = kept.peers, .start_paused = kept.paused});
  if (!added) return std::unexpected(added.error());
  try {
    if (const auto again = impl_->find(*key)) {
      internal::apply_limits(*again, kept.download_limit, kept.upload_limit);
      internal::apply_piece_order(*again, kept.piece_order);
    }
  } catch (const std::exception&) {
    // Forgotten right after the add: nothing to apply.
  }
  impl_->edit_entry(*key, [&](SessionEntry& entry) {
    entry.download_limit = kept.download_limit;
    entry.upload_limit = kept.upload_limit;
    entry.piece_order = kept.piece_order;
  });
  return {};
}

namespace {

// The engine takes a signed rate; 0 is unlimited.
void set_session_rate(lt::session& session, lt::settings_pack::int_types name, std::uint32_t rate) {
  const int wanted = static_cast<int>(std::min<std::uint32_t>(rate, std::numeric_limits<int>::max()));
  if (session.get_settings().get_int(name) == wanted) return;
  lt::settings_pack pack;
  pack.set_int(name, wanted);
  session.apply_settings(std::move(pack));
}

}  // namespace

void TorrentSession::set_download_limit(bool on, std::uint64_t rate) {
  set_session_rate(impl_->session, lt::settings_pack::download_rate_limit, effective_rate(on, rate));
}

void TorrentSession::set_upload_limit(bool on, std::uint64_t rate) {
  set_session_rate(impl_->session, lt::settings_pack::upload_rate_limit, effective_rate(on, rate));
}

void TorrentSession::save() {
  impl_->save_piece_maps();
  impl_->save_entries();
}

void TorrentSession::stop() {
  impl_->ending_listings = true;
  {
    std::unique_lock lock(impl_->listings_mutex);
    impl_->listings_done.wait(lock, [&] { return impl_->listings == 0; });
  }
  impl_->stop_worker();
  impl_->session.pause();
  // The peers each torrent knows now, so that after a restart it calls them (also those that had
  // only called in: no tracker may name them).
  impl_->collect_known_peers(3s);
  save();
  if (impl_->session.is_dht_running()) {
    internal::write_dht_state(impl_->home / "dht.json", impl_->session.session_state(lt::session::save_dht_state).dht_state);
  }
  // The proxy's end waits for the engine to finish: its last disk jobs and its goodbyes to trackers.
  auto proxy = impl_->session.abort();
}

}  // namespace torrent
