/*
 * Decides how the DNS code connects and what it may connect to: TCP goes through the chosen
 * adapter under a time limit, and servers and looked-up addresses are filtered by what that
 * adapter can reach. The functions share no state. The two filters treat a total loss differently:
 * the server filter returns an empty list, the address filter returns an error.
 */
#include "engine/net/dns_transport.h"

namespace dns {

asio::awaitable<net::ConnectResult<asio::ip::tcp::socket>> connect_tcp(net::AdapterChoice adapter,
                                                                      asio::ip::tcp::endpoint server,
                                                                      std::optional<std::chrono::nanoseconds> timeout) {
  // The limit handed on has a value in either case, so the connect code is never asked to run
  // without one.
  const std::optional<std::chrono::nanoseconds> limit = timeout.value_or(kDefaultConnectTimeout);
  co_return co_await net::connect_through_adapter(std::move(adapter), server, limit);
}

net::ConnectError refuse_udp() {
  return net::ConnectError{.code = std::make_error_code(std::errc::operation_not_supported),
                           .text = "ZARO asks DNS over TCP only"};
}

std::vector<asio::ip::tcp::endpoint> servers_through_adapter(const net::AdapterChoice& adapter,
                                                             std::vector<asio::ip::tcp::endpoint> servers) {
  // One list per family keeps the given order inside each: v6 a, v4 b, v6 c, v4 d comes out as b,
  // d, a, c.
  std::vector<asio::ip::tcp::endpoint> v4, v6;
  for (const auto& s : servers) {
    if (!net::bind_for_address(adapter, s.address())) continue;
    (s.address().is_v4() ? v4 : v6).push_back(s);
  }
  v4.insert(v4.end(), v6.begin(), v6.end());
  return v4;
}

std::expected<std::vector<asio::ip::address>, LookupError> filter_for_adapter(std::vector<asio::ip::address> ips,
                                                                             const net::AdapterChoice& adapter) {
  const auto* resolved = adapter.adapter();
  // With no resolved adapter there is nothing to filter by. An empty list also passes as a
  // success, which keeps "no addresses" apart from "none reachable" and makes front() below valid.
  if (resolved == nullptr || ips.empty()) return ips;
  // Copied before the move below takes the list away; the error needs the family of an address
  // that was dropped.
  const auto first = ips.front();
  auto kept = net::keep_reachable_addresses(adapter, std::move(ips));
  if (!kept.empty()) return kept;
  return std::unexpected(adapter_problem(net::adapter_family(resolved->label, first)));
}

}  // namespace dns
