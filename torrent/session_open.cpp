// A session opened: the engine's settings from the configuration, and the kept torrents brought back.
#include "torrent/torrent_session.h"

#include "torrent/internal/add_params.h"
#include "torrent/internal/dht_file.h"
#include "torrent/internal/file_bytes.h"
#include "torrent/internal/ip_filter_file.h"
#include "torrent/internal/listen_ports.h"
#include "torrent/internal/metainfo.h"
#include "torrent/internal/one_torrent_sizing.h"
#include "torrent/internal/plain_file_disk.h"
#include "torrent/internal/session_impl.h"
#include "torrent/session_file.h"
#include "torrent/trackers.h"

#include <libtorrent/session.hpp>
#include <libtorrent/session_params.hpp>
#include <libtorrent/settings_pack.hpp>

#include <fmt/format.h>

#include <cstdlib>

namespace torrent {

using internal::add_params;
using internal::checked_info;
using internal::hex_of;
using internal::is_loopback_text;
using internal::key_text;
using internal::listen_text;

std::expected<std::unique_ptr<TorrentSession>, TorrentError> TorrentSession::open(const SessionConfig& config) {
  return internal::open_session(config, nullptr);
}

std::expected<std::unique_ptr<TorrentSession>, TorrentError> internal::open_session(
    const SessionConfig& config, std::shared_ptr<const SessionTuning> tuning) {
  std::error_code ec;
  const auto session_dir = config.home / "session";
  std::filesystem::create_directories(session_dir, ec);
  if (!ec) std::filesystem::create_directories(config.home / "unsorted", ec);
  if (ec) return std::unexpected(other_error(ec.message()));
  const bool proxy = config.proxy.has_value();
  repair_session_file(session_dir, proxy);

  lt::settings_pack pack;
  pack.set_str(lt::settings_pack::user_agent, "ZaroDownload/0.5");
  pack.set_int(lt::settings_pack::alert_mask, lt::alert_category::error | lt::alert_category::status |
                                                          lt::alert_category::storage);
  // The address the session listens on: a bind address, else the adapter's, else the engine's
  // default (every interface).
  const auto chosen = config.bind_address ? config.bind_address : config.adapter_address;
  const bool adapter = config.adapter_address.has_value();
  const bool bind_loopback = config.bind_address && is_loopback_text(*config.bind_address);
  const bool outside = !proxy;
  const bool listening = config.incoming && !proxy;
  const bool mapping = outside && listening && config.port_mapping && !adapter && !bind_loopback;
  pack.set_bool(lt::settings_pack::enable_dht, outside && config.dht);
  pack.set_bool(lt::settings_pack::enable_lsd, outside && config.local_discovery && !adapter);
  pack.set_bool(lt::settings_pack::enable_upnp, mapping);
  pack.set_bool(lt::settings_pack::enable_natpmp, mapping);
  pack.set_bool(lt::settings_pack::ssrf_mitigation, true);
  if (proxy) {
    const auto colon = config.proxy->rfind(':');
    pack.set_int(lt::settings_pack::proxy_type,
                 config.proxy_login ? lt::settings_pack::socks5_pw : lt::settings_pack::socks5);
    if (config.proxy_login) {
      pack.set_str(lt::settings_pack::proxy_username, config.proxy_login->first);
      pack.set_str(lt::settings_pack::proxy_password, config.proxy_login->second);
    }
    pack.set_str(lt::settings_pack::proxy_hostname, config.proxy->substr(0, colon));
    if (colon != std::string::npos) pack.set_int(lt::settings_pack::proxy_port, std::atoi(config.proxy->c_str() + colon + 1));
    pack.set_bool(lt::settings_pack::proxy_peer_connections, true);
    pack.set_bool(lt::settings_pack::proxy_tracker_connections, true);
    pack.set_bool(lt::settings_pack::proxy_hostnames, true);
  }
  if (config.adapter_address) {
    // Outgoing peer connections and the engine's HTTP requests leave from the adapter.
    pack.set_str(lt::settings_pack::outgoing_interfaces, *config.adapter_address);
  }
  // The engine makes no tracker, DHT or uTP connections without a listen socket, so a session
  // that takes no incoming connections still opens one and turns every incoming peer away.
  pack.set_bool(lt::settings_pack::enable_incoming_tcp, listening);
  pack.set_bool(lt::settings_pack::enable_incoming_utp, listening);
  // Outgoing connections go over TCP, which every client accepts: over uTP the engine's first try
  // at a peer that lacks it (a magnet link's named seeder, many servers) waits out the uTP
  // connect, several seconds, before it falls back to TCP. Peers that call in may still use uTP.
  pack.set_bool(lt::settings_pack::enable_outgoing_utp, false);
  if (chosen) {
    pack.set_str(lt::settings_pack::listen_interfaces, listen_text(*chosen, config.port));
  } else {
    pack.set_str(lt::settings_pack::listen_interfaces, fmt::format("0.0.0.0:{0},[::]:{0}", config.port));
  }
  pack.set_int(lt::settings_pack::download_rate_limit,
               static_cast<int>(std::min<std::uint32_t>(effective_rate(true, config.download_limit), INT32_MAX)));
  pack.set_int(lt::settings_pack::upload_rate_limit,
               static_cast<int>(std::min<std::uint32_t>(effective_rate(true, config.upload_limit), INT32_MAX)));
  if (config.one_torrent) internal::size_for_one_torrent(pack);

  if (tuning) tuning->tune(pack);
  const bool dht = pack.get_bool(lt::settings_pack::enable_dht);
  const std::string interfaces = pack.get_str(lt::settings_pack::listen_interfaces);

  lt::session_params params(pack);
  // Pieces are written and read with plain file calls on the engine's own thread. The engine's
  // default maps every file into memory and hands each block to disk threads: for a 1 GiB download
  // that took 60% more processor time (page faults, the hand-offs) for no less wall time, and the
  // mapped pages showed as a gigabyte of the program's resident memory.
  params.disk_io_constructor = internal::plain_file_disk;
  if (dht) params.dht_state = internal::read_dht_state(config.home / "dht.json");
  std::unique_ptr<TorrentSession> out;
  try {
    out.reset(new TorrentSession(std::make_unique<TorrentSession::Impl>(std::move(params), config, std::move(tuning))));
  } catch (const std::exception& e) {
    return std::unexpected(other_error(e.what()));
  }
  auto& impl = *out->impl_;
  impl.asked_port = config.port;
  impl.listen_interfaces = interfaces;
  if (config.block_list) {
    if (const auto text = internal::read_file_bytes(*config.block_list)) impl.session.set_ip_filter(internal::ip_filter_of(*text));
  }
  // The kept torrents come back as they were left, their piece maps sparing a full check.
  bool rekeyed = false;
  for (auto& entry : read_session_entries(session_dir)) {
    const auto bytes = internal::read_file_bytes(kept_torrent_path(session_dir, entry.info_hash));
    if (!bytes) {
      impl.unloaded.emplace(entry.info_hash, std::move(entry));
      continue;
    }
    auto info = checked_info(*bytes);
    if (info && key_text((*info)->info_hashes()) != entry.info_hash &&
        hex_of((*info)->info_hashes().get_best()) == entry.info_hash) {
      // Kept under the shortened version-2 hash of a hybrid torrent by an earlier version: moved
      // to its version-1 key.
      const std::string key = key_text((*info)->info_hashes());
      std::error_code ignored;
      std::filesystem::rename(piece_map_path(session_dir, entry.info_hash), piece_map_path(session_dir, key), ignored);
      std::filesystem::rename(kept_torrent_path(session_dir, entry.info_hash), kept_torrent_path(session_dir, key), ignored);
      entry.info_hash = key;
      rekeyed = true;
    }
    if (!info || key_text((*info)->info_hashes()) != entry.info_hash) {
      impl.unloaded.emplace(entry.info_hash, std::move(entry));
      continue;
    }
    auto add = add_params(*info, entry.save_path, entry.files, entry.paused);
    internal::give_kept_pieces(add, session_dir, entry.info_hash);
    impl.add_tuned_peers(add);
    for (const auto& peer : entry.peers) {
      if (const auto endpoint = internal::parse_peer(peer)) add.peers.push_back(*endpoint);
    }
    for (const auto& tracker : entry.trackers) {
      if (trackers::is_usable_tracker(tracker, proxy)) add.trackers.push_back(tracker);
    }
    lt::error_code add_error;
    const auto handle = impl.session.add_torrent(std::move(add), add_error);
    if (add_error) {
      impl.unloaded.emplace(entry.info_hash, std::move(entry));
      continue;
    }
    internal::apply_limits(handle, entry.download_limit, entry.upload_limit);
    internal::apply_piece_order(handle, entry.piece_order);
    impl.entries.emplace(entry.info_hash, std::move(entry));
  }
  // The entries name the moved files before anything else may stop the program.
  if (rekeyed) impl.save_entries();
  // Flushes come back as alerts, taken on the worker's next round.
  impl.session.set_alert_notify([&impl] { impl.worker_wake.notify_all(); });
  impl.worker = std::thread([&impl] { impl.run_worker(); });
  return out;
}

}  // namespace torrent
