#include "app/torrent/session_settings.h"

#include "core/ascii.h"
#include "core/decimal_number.h"
#include "core/white_space.h"

namespace torrents {

namespace {

// A port key of decimal digits with an optional leading "+", from 0 to 65535; nothing else.
std::optional<unsigned> proxy_port_number(std::string_view text) {
  text = ascii::trim(text);
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.size() > 5) return std::nullopt;
  const auto port = decimal::read_unsigned(text, 65535, decimal::Plus::refused);
  if (!port) return std::nullopt;
  return static_cast<unsigned>(*port);
}

}  // namespace

std::optional<std::string> torrent_proxy_address(const settings::Settings& s) {
  constexpr int kManual = 3;
  if (s.proxy_mode != kManual) return std::nullopt;
  const std::string host = ascii::lower(ascii::trim(s.proxy_host));
  std::string_view rest;
  for (const std::string_view scheme : {"socks5://", "socks5h://"}) {
    if (host.starts_with(scheme)) rest = std::string_view(s.proxy_host).substr(s.proxy_host.find("://") + 3);
  }
  rest = ascii::trim(rest);
  while (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
  if (rest.empty()) return std::nullopt;
  // The port key, when it reads as a port, replaces one written into the address ("host:1081",
  // "[::1]:1081"); a port key that is empty or unreadable ("-1", "70000") leaves the address as it
  // was, and an address without a port gets SOCKS's 1080.
  const auto colon = rest.rfind(':');
  const bool has_port = colon != std::string_view::npos && (rest.front() != '[' || rest[colon - 1] == ']');
  const std::string_view host_only = has_port ? rest.substr(0, colon) : rest;
  if (const auto port = proxy_port_number(s.proxy_port)) return std::string(host_only) + ":" + std::to_string(*port);
  if (has_port) return std::string(rest);
  return std::string(rest) + ":1080";
}

std::optional<torrent::SessionConfig> session_settings(const settings::Settings& s,
                                                       const std::optional<std::filesystem::path>& folder,
                                                       std::optional<std::string> adapter_address) {
  if (!folder) return std::nullopt;
  torrent::SessionConfig config;
  config.home = *folder;
  if (s.torrent_proxy) {
    config.proxy = torrent_proxy_address(s);
    if (!config.proxy) return std::nullopt;
    if (!s.proxy_user.empty()) config.proxy_login = std::pair{s.proxy_user, s.proxy_pass};
  }
  if (!white_space::is_blank(s.torrent_blocklist)) config.block_list = *folder / "blocklist.p2p";
  config.adapter_address = std::move(adapter_address);
  config.port = s.torrent_port;
  config.incoming = s.torrent_incoming;
  config.port_mapping = s.torrent_upnp;
  config.dht = s.torrent_dht;
  config.local_discovery = s.torrent_lsd;
  return config;
}

}  // namespace torrents
