#pragma once
// The names and addresses the remote-control service answers to: the Host rules shared by the
// request check and the plain-HTTP redirect, the Origin rule of the API, the computer's name, the
// addresses the service listens on and the texts shown for pairing. Pure except computer_name
// (environment and files) and the clocks; any thread.

#include <asio/ip/address.hpp>
#include <asio/ip/tcp.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace net {
struct AdapterInfo;
}

namespace remote {

// The Host value without its port: "[...]" up to the first "]", else the part before a last ":"
// followed only by digits (or nothing); trimmed of white space.
[[nodiscard]] std::string_view host_without_port(std::string_view host);

// Any IP literal (brackets allowed), "localhost", one of `extra` (ASCII case ignored), or the
// computer's name alone or with .local, .lan, .home, .home.arpa, .localdomain; trailing dots
// dropped and ASCII letters lowered first.
[[nodiscard]] bool host_allowed(std::string_view host, const std::vector<std::string>& extra,
                                const std::optional<std::string>& computer);
[[nodiscard]] bool host_allowed(std::string_view host, const std::vector<std::string>& extra);

// The Origin rule of /api/ paths: browser extension pages pass; a request that says it is
// cross-site fails; no Origin, or "https://" + the whole Host value (ASCII case ignored), passes.
// Values that are not visible ASCII (tab allowed) count as absent.
[[nodiscard]] bool origin_allowed(std::optional<std::string_view> origin, std::optional<std::string_view> fetch_site,
                                  std::string_view host);

// COMPUTERNAME, else /proc/sys/kernel/hostname, else /etc/hostname; trimmed, ASCII lowered; none
// when empty or 64 bytes or longer.
[[nodiscard]] std::optional<std::string> computer_name();

// Visible ASCII (0x20-0x7E) or tab throughout.
[[nodiscard]] bool visible_ascii(std::string_view value);

// The addresses to listen on for the listen setting (blank: every private IPv4 and unique-local
// IPv6 address of the adapters), sorted (IPv4 first) without repeats.
[[nodiscard]] std::vector<asio::ip::address> listen_ips(std::string_view setting,
                                                        const std::vector<net::AdapterInfo>& adapters);

// "https://{ip}:{port}/", IPv6 in brackets; sorted IPv4 first, then by address and port.
[[nodiscard]] std::vector<std::string> address_urls(std::vector<asio::ip::tcp::endpoint> endpoints);
// "[a:p, [v6]:p]" as the listening log line writes the list.
[[nodiscard]] std::string endpoint_list_text(const std::vector<asio::ip::tcp::endpoint>& endpoints);

// Whole seconds since 1970 (0 before it) and whole days since 1970 (0 before it).
[[nodiscard]] std::uint64_t unix_seconds();
[[nodiscard]] std::int64_t day_number();

}  // namespace remote
