/*
 * Turns a built-in provider or a typed server list into the endpoints and settings a resolver is
 * built from. provider_by_name picks a row of the constant table and provider_endpoint shapes it
 * for one transport. parse_server_list tries each piece as an address with a port first and as a
 * bare address second. Nothing here keeps state, so the functions can be called in any order.
 */
#include "engine/net/dns_providers.h"
#include "core/ascii.h"
#include "core/decimal_number.h"

#include "engine/net/internal/net_text.h"

#include <algorithm>

namespace dns {
namespace {

// The rows have static storage, so the pointers and spans handed out stay valid for the whole run.
// The order of a row's servers is kept in the resulting config.
constexpr DnsProvider kProviders[] = {
    {"cloudflare", "Cloudflare", {"1.1.1.1", "1.0.0.1", "2606:4700:4700::1111", "2606:4700:4700::1001"},
     "cloudflare-dns.com", "https://cloudflare-dns.com/dns-query"},
    {"google", "Google", {"8.8.8.8", "8.8.4.4", "2001:4860:4860::8888", "2001:4860:4860::8844"},
     "dns.google", "https://dns.google/dns-query"},
    {"quad9", "Quad9", {"9.9.9.9", "149.112.112.112", "2620:fe::fe", "2620:fe::9"},
     "dns.quad9.net", "https://dns.quad9.net/dns-query"},
    {"adguard", "AdGuard", {"94.140.14.14", "94.140.15.15", "2a10:50c0::ad1:ff", "2a10:50c0::ad2:ff"},
     "dns.adguard-dns.com", "https://dns.adguard-dns.com/dns-query"},
    {"nextdns", "NextDNS", {"45.90.28.0", "45.90.30.0", "2a07:a8c0::", "2a07:a8c1::"},
     "dns.nextdns.io", "https://dns.nextdns.io"},
};

constexpr const char* kLocalSuffixes[] = {"localhost", "local", "lan", "home.arpa", "internal"};

using net_text::parse_ip;

std::optional<std::uint16_t> parse_port(std::string_view text) {
  // Five digits are enough for 65535; a longer text such as "000053" is refused although its value
  // would fit.
  if (text.size() > 5) return std::nullopt;
  const auto value = decimal::read_unsigned(text, 65535, decimal::Plus::refused);
  if (!value) return std::nullopt;
  return static_cast<std::uint16_t>(*value);
}

// "1.2.3.4:53" or "[v6%zone]:53".
std::optional<asio::ip::tcp::endpoint> parse_socket_address(std::string_view text) {
  const auto colon = text.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const auto port = parse_port(text.substr(colon + 1));
  if (!port) return std::nullopt;
  auto host = text.substr(0, colon);
  if (host.starts_with('[')) {
    if (!host.ends_with(']')) return std::nullopt;
    const auto ip = parse_ip(host.substr(1, host.size() - 2));
    if (!ip || !ip->is_v6()) return std::nullopt;
    return asio::ip::tcp::endpoint(*ip, *port);
  }
  const auto ip = parse_ip(host);
  // Without brackets only IPv4 may carry a port. "2001:db8::1:53" would split into 2001:db8::1 and
  // 53, but is refused here, and parse_server_list then reads it whole as a bare address.
  if (!ip || !ip->is_v4()) return std::nullopt;
  return asio::ip::tcp::endpoint(*ip, *port);
}

}  // namespace

std::span<const DnsProvider> providers() { return kProviders; }

const DnsProvider* provider_by_name(std::string_view key) {
  for (const auto& p : kProviders)
    if (p.key == key) return &p;
  return nullptr;
}

DnsConfig provider_endpoint(const DnsProvider& provider, DnsTransport transport, std::string_view config_id,
                            bool fallback, std::string label) {
  std::vector<asio::ip::address> ips;
  for (const auto text : provider.servers)
    if (auto ip = parse_ip(text)) ips.push_back(*ip);
  const auto id = ascii::trim(config_id);
  // The id is ignored for other providers, and plain DNS has no place for it.
  const bool with_id = provider.key == "nextdns" && !id.empty();
  DnsConfig c{.label = std::move(label), .fallback = fallback};
  switch (transport) {
    case DnsTransport::Plain:
      c.kind = DnsConfig::Kind::Plain;
      for (const auto& ip : ips) c.servers.emplace_back(ip, kPlainPort);
      break;
    case DnsTransport::Tls:
      c.kind = DnsConfig::Kind::Tls;
      for (const auto& ip : ips) c.servers.emplace_back(ip, kTlsPort);
      c.server_name = with_id ? std::string(id) + "." + std::string(provider.tls_name) : std::string(provider.tls_name);
      break;
    case DnsTransport::Https:
      c.kind = DnsConfig::Kind::Https;
      // With these addresses build_library_resolver needs no system lookup of the provider's own
      // host name.
      c.addresses = ips;
      c.url = with_id ? std::string(provider.doh_url) + "/" + std::string(id) : std::string(provider.doh_url);
      break;
  }
  return c;
}

bool is_valid_nextdns_id(std::string_view id) {
  id = ascii::trim(id);
  // The id is optional, so an empty one is valid.
  if (id.empty()) return true;
  if (id.size() != 6) return false;
  return std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  });
}

std::expected<std::vector<asio::ip::tcp::endpoint>, BadServerEntry> parse_server_list(std::string_view text,
                                                                                     std::uint16_t default_port) {
  std::vector<asio::ip::tcp::endpoint> out;
  std::size_t start = 0;
  // After the last piece start becomes size + 1, which ends the loop. Blank text passes with an
  // empty list, not an error.
  while (start <= text.size()) {
    auto end = text.find_first_of(" ,;\n\t", start);
    if (end == std::string_view::npos) end = text.size();
    const auto piece = ascii::trim(text.substr(start, end - start));
    start = end + 1;
    if (piece.empty()) continue;
    if (auto ep = parse_socket_address(piece)) {
      out.push_back(*ep);
      continue;
    }
    // Lets "[::1]" through without a port; it failed above because "1]" is no port.
    auto bare = piece;
    while (!bare.empty() && (bare.front() == '[' || bare.front() == ']')) bare.remove_prefix(1);
    while (!bare.empty() && (bare.back() == '[' || bare.back() == ']')) bare.remove_suffix(1);
    if (auto ip = parse_ip(bare)) {
      out.emplace_back(*ip, default_port);
      continue;
    }
    return std::unexpected(BadServerEntry{std::string(piece)});
  }
  return out;
}

bool is_local_name(std::string_view host) {
  while (host.ends_with('.')) host.remove_suffix(1);
  if (host.empty() || host.find('.') == std::string_view::npos) return true;
  for (const std::string_view suffix : kLocalSuffixes) {
    if (host == suffix) return true;
    // The dot check keeps the match to whole labels: "printer.lan" is local, "example.atlan" is
    // not.
    if (host.size() > suffix.size() && host.ends_with(suffix) && host[host.size() - suffix.size() - 1] == '.')
      return true;
  }
  return false;
}

}  // namespace dns
