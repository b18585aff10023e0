#pragma once
// The ways the engine's own resolver may reach DNS servers: TCP through the chosen adapter with a
// time-out, never UDP. And the filters that keep servers and looked-up addresses to what the
// adapter can reach.

#include "engine/net/dns_config.h"
#include "engine/net/tcp_connect.h"

#include <asio/awaitable.hpp>
#include <asio/ip/tcp.hpp>

#include <chrono>
#include <expected>
#include <optional>
#include <vector>

namespace dns {

inline constexpr std::chrono::seconds kDefaultConnectTimeout{10};

// A TCP connection to a DNS server through the adapter choice, within `timeout` (10 s when none).
asio::awaitable<net::ConnectResult<asio::ip::tcp::socket>> connect_tcp(
    net::AdapterChoice adapter, asio::ip::tcp::endpoint server,
    std::optional<std::chrono::nanoseconds> timeout);

// Every request for a UDP socket fails: plain DNS is asked over TCP only.
[[nodiscard]] net::ConnectError refuse_udp();

// The name servers a connection may reach through the adapter choice (net::bind_for_address: none
// through a name-only choice, all without a choice; the port plays no part), IPv4 ones first,
// each group in its given order.
[[nodiscard]] std::vector<asio::ip::tcp::endpoint> servers_through_adapter(const net::AdapterChoice& adapter,
                                                                           std::vector<asio::ip::tcp::endpoint> servers);
// Looked-up addresses the adapter reaches, order kept. A non-empty list that loses every address
// fails with the adapter's Family error for its first address.
[[nodiscard]] std::expected<std::vector<asio::ip::address>, LookupError> filter_for_adapter(
    std::vector<asio::ip::address> ips, const net::AdapterChoice& adapter);

}  // namespace dns
