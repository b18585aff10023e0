#include "torrent/lab_session.h"

#include "torrent/internal/session_tuning.h"

#include <libtorrent/address.hpp>
#include <libtorrent/socket.hpp>

#include <fmt/format.h>

#include <charconv>

namespace torrent {
namespace {

std::optional<lt::tcp::endpoint> parse_peer(const std::string& text) {
  const auto colon = text.rfind(':');
  if (colon == std::string::npos) return std::nullopt;
  std::string host = text.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  std::uint16_t port = 0;
  const auto* end = text.data() + text.size();
  if (std::from_chars(text.data() + colon + 1, end, port).ptr != end || port == 0) return std::nullopt;
  lt::error_code ec;
  const auto address = lt::make_address(host, ec);
  if (ec) return std::nullopt;
  return lt::tcp::endpoint(address, port);
}

class LabTuning final : public internal::SessionTuning {
 public:
  LabTuning(const SessionConfig& config, LabSwitches switches)
      : switches_(std::move(switches)), listen_on_loopback_(!config.bind_address && !config.adapter_address),
        port_(config.port) {
    for (const auto& peer : switches_.peers) {
      if (const auto endpoint = parse_peer(peer)) peers_.push_back(*endpoint);
    }
  }

  void tune(lt::settings_pack& pack) const override {
    if (!switches_.loopback_only) return;
    pack.set_bool(lt::settings_pack::enable_dht, false);
    pack.set_bool(lt::settings_pack::enable_lsd, false);
    pack.set_bool(lt::settings_pack::enable_upnp, false);
    pack.set_bool(lt::settings_pack::enable_natpmp, false);
    pack.set_bool(lt::settings_pack::enable_incoming_tcp, true);
    pack.set_bool(lt::settings_pack::enable_incoming_utp, true);
    // Every peer of a test swarm has the address 127.0.0.1.
    pack.set_bool(lt::settings_pack::allow_multiple_connections_per_ip, true);
    // A peer whose first connection failed (a loaded machine, a peer still starting) is tried again
    // after a second, not the minute a session waits by default.
    pack.set_int(lt::settings_pack::min_reconnect_time, 1);
    // Nor is it dropped after three failures, the default: a seeder still checking its files turns
    // connections away for that long on a loaded machine.
    pack.set_int(lt::settings_pack::max_failcount, 100);
    if (listen_on_loopback_) pack.set_str(lt::settings_pack::listen_interfaces, fmt::format("127.0.0.1:{}", port_));
  }

  void add_peers(lt::add_torrent_params& params) const override {
    params.peers.insert(params.peers.end(), peers_.begin(), peers_.end());
  }

  [[nodiscard]] bool keeps_local_trackers() const override { return switches_.keep_local_trackers; }

 private:
  LabSwitches switches_;
  bool listen_on_loopback_;
  std::uint16_t port_;
  std::vector<lt::tcp::endpoint> peers_;
};

}  // namespace

std::expected<std::unique_ptr<TorrentSession>, TorrentError> open_lab_session(const SessionConfig& config,
                                                                              LabSwitches switches) {
  return internal::open_session(config, std::make_shared<LabTuning>(config, std::move(switches)));
}

}  // namespace torrent
