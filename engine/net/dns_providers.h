#pragma once
// The built-in public DNS providers, typed server lists and the local-name rule. Pure.

#include "engine/net/dns_config.h"

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dns {

enum class DnsTransport { Plain, Tls, Https };

struct DnsProvider {
  std::string_view key;           // the value of the setting dns_provider
  std::string_view display_name;
  std::array<std::string_view, 4> servers;  // two IPv4 then two IPv6
  std::string_view tls_name;
  std::string_view doh_url;
};

inline constexpr std::uint16_t kPlainPort = 53;
inline constexpr std::uint16_t kTlsPort = 853;

// In table order; the first is the default provider.
[[nodiscard]] std::span<const DnsProvider> providers();
// Exact key ("cloudflare"), or nullptr.
[[nodiscard]] const DnsProvider* provider_by_name(std::string_view key);
// The provider's servers over `transport`; a NextDNS configuration id (trimmed) goes into the TLS
// name or the query address. The id is not checked here (is_valid_nextdns_id).
[[nodiscard]] DnsConfig provider_endpoint(const DnsProvider& provider, DnsTransport transport,
                                          std::string_view config_id, bool fallback, std::string label);
// Empty, or six hexadecimal digits, after trimming.
[[nodiscard]] bool is_valid_nextdns_id(std::string_view id);
// The first entry of a server list that is no address, as it was typed.
struct BadServerEntry {
  std::string entry{};
};
// Entries split at spaces, commas, semicolons, tabs and line ends: "ip:port", "[ipv6]:port" or a
// bare address (with `default_port`). Fails with the first entry that is no address.
[[nodiscard]] std::expected<std::vector<asio::ip::tcp::endpoint>, BadServerEntry> parse_server_list(
    std::string_view text, std::uint16_t default_port);
// Names the system answers for whatever DNS is chosen: single labels and the suffixes localhost,
// local, lan, home.arpa and internal (trailing dots ignored). Expects a lower-case name.
[[nodiscard]] bool is_local_name(std::string_view host);

}  // namespace dns
