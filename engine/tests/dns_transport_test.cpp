/*
 * Checks which name servers and answered addresses an adapter can reach, that a TCP connect gives
 * up on time, and which local address a connection leaves from. The filters are plain functions
 * compared on fixed lists. The connects run as coroutines under rt::block_on against loopback
 * listeners whose port the kernel picks, and turn success or failure into one string to compare.
 */
#include "engine/net/dns_transport.h"

#include "core/runtime.h"
#include "engine/tests/test_values.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

using engine_test::ip;
using engine_test::ep;

// A family passed as nullopt stays unset, which is what makes addresses of that kind unreachable.
// The default name eth9 shows up in the expected error texts.
net::AdapterChoice transport_adapter(std::optional<const char*> v4, std::optional<const char*> v6, bool bind_loopback = false,
                           std::string name = "eth9") {
  net::ResolvedAdapter a{.label = name, .name = name, .bind_loopback = bind_loopback};
  if (v4) a.ipv4 = asio::ip::make_address_v4(*v4);
  if (v6) a.ipv6 = asio::ip::make_address_v6(*v6);
  return net::AdapterChoice::resolved(a);
}

// Keeps the order of the list, so the comparisons check the order as well as the members; an empty
// list gives "".
std::string addresses_of(const std::vector<asio::ip::tcp::endpoint>& list) {
  std::string out;
  for (const auto& e : list) out += (out.empty() ? "" : " ") + e.address().to_string();
  return out;
}

TEST(DnsTransport, ServerFilters) {
  const std::vector servers = {ep("2001:db8::1", 53), ep("192.0.2.1", 53), ep("2001:db8::2", 53),
                               ep("192.0.2.2", 53), ep("127.0.0.1", 53)};
  // Without an adapter all five stay, but IPv4 moves ahead of IPv6 and each family keeps its own
  // order.
  EXPECT_EQ(addresses_of(dns::servers_through_adapter({}, servers)), "192.0.2.1 192.0.2.2 127.0.0.1 2001:db8::1 2001:db8::2");
  // An adapter with both families drops the IPv6 servers: IPv4 alone is used when the adapter has
  // it.
  EXPECT_EQ(addresses_of(dns::servers_through_adapter(transport_adapter("198.51.100.1", "2001:db8::9"), servers)),
            "192.0.2.1 192.0.2.2 127.0.0.1");
  EXPECT_EQ(addresses_of(dns::servers_through_adapter(transport_adapter(std::nullopt, "2001:db8::9"), servers)),
            "127.0.0.1 2001:db8::1 2001:db8::2");
  EXPECT_EQ(addresses_of(dns::servers_through_adapter(transport_adapter(std::nullopt, "2001:db8::9", true), servers)),
            "2001:db8::1 2001:db8::2");
  // An adapter known by name alone has no address to send from, so even the loopback server goes.
  EXPECT_EQ(addresses_of(dns::servers_through_adapter(net::AdapterChoice::name_only("eth1"), servers)), "");
}

TEST(DnsTransport, AddressFilter) {
  const std::vector v6 = {ip("2001:db8::5"), ip("2001:db8::6")};
  // When nothing is left, the error names the first address of the list.
  auto refused = dns::filter_for_adapter(v6, transport_adapter("198.51.100.1", std::nullopt));
  ASSERT_FALSE(refused);
  EXPECT_EQ(dns::display_lookup_error(refused.error()),
            "2001:db8::5 can't be reached through eth9: it has no address of that kind (IPv4 or IPv6)");
  auto mixed = dns::filter_for_adapter({ip("2001:db8::5"), ip("192.0.2.5")}, transport_adapter("198.51.100.1", std::nullopt));
  ASSERT_TRUE(mixed);
  EXPECT_EQ(*mixed, std::vector{ip("192.0.2.5")});
  // Unlike the server filter, this one passes the list through unchanged for an adapter known by
  // name alone.
  EXPECT_EQ(*dns::filter_for_adapter(v6, net::AdapterChoice::name_only("x")), v6);
  // No addresses in is an empty success, not the error for addresses that were all refused.
  EXPECT_TRUE(dns::filter_for_adapter({}, transport_adapter("198.51.100.1", std::nullopt))->empty());
}

TEST(DnsTransport, NoUdp) {
  EXPECT_EQ(net::display_connect_error(dns::refuse_udp()), "ZARO asks DNS over TCP only");
}

// A listener whose accept queue is full: the kernel drops further handshakes, so a connect hangs.
class FullListener {
 public:
  // Port 0 in the zeroed address lets the kernel choose; getsockname writes the choice back into
  // the same struct, which the filler connect then uses as its target.
  FullListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 0);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    // Never accepted, so it takes up the single place that Linux leaves with a backlog of 0. It
    // has to stay open as long as the listener, or the queue would have room again.
    filler_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ::connect(filler_, reinterpret_cast<sockaddr*>(&a), sizeof a);
  }
  ~FullListener() {
    ::close(filler_);
    ::close(fd_);
  }
  [[nodiscard]] std::uint16_t port() const { return port_; }

 private:
  int fd_ = -1, filler_ = -1;
  std::uint16_t port_ = 0;
};

TEST(DnsTransport, ConnectTimesOut) {
  rt::Runtime runtime;
  FullListener listener;
  auto result = rt::block_on(runtime, [&]() -> asio::awaitable<std::string> {
    // Longer than a loopback handshake needs, so a connect still pending after 200 ms is one the
    // kernel is not answering.
    const std::optional<std::chrono::nanoseconds> timeout = 200ms;
    const net::AdapterChoice none;
    const auto target = ep("127.0.0.1", listener.port());
    auto socket = co_await dns::connect_tcp(none, target, timeout);
    co_return socket ? std::string("connected") : net::display_connect_error(socket.error());
  }());
  EXPECT_EQ(result.value(), "TCP connect timed out");
}

// Connects to a listener on 127.0.0.1 through `choice`; the local address used, or the error.
std::string local_address_through(rt::Runtime& runtime, net::AdapterChoice choice, const char* target = "127.0.0.1") {
  asio::io_context io;
  // Nothing accepts and io is never run: the kernel completes the handshake into the listen queue,
  // which is enough for the connect to succeed. For targets other than loopback the acceptor
  // merely lends a port number.
  asio::ip::tcp::acceptor acceptor(io, ep("127.0.0.1", 0));
  const auto port = acceptor.local_endpoint().port();
  auto result = rt::block_on(runtime, [&]() -> asio::awaitable<std::string> {
    const std::optional<std::chrono::nanoseconds> timeout = std::chrono::nanoseconds(5s);
    const auto endpoint = ep(target, port);
    auto socket = co_await net::connect_through_adapter(choice, endpoint, timeout);
    co_return socket ? socket->local_endpoint().address().to_string() : net::display_connect_error(socket.error());
  }());
  return result.value();
}

TEST(DnsTransport, ConnectThroughAdapter) {
  rt::Runtime runtime;
  EXPECT_EQ(local_address_through(runtime, {}), "127.0.0.1");
  // Exempt: not bound to the adapter's (foreign) address.
  EXPECT_EQ(local_address_through(runtime, transport_adapter("192.0.2.1", std::nullopt)), "127.0.0.1");
  // Bound when loopback targets count too.
  EXPECT_EQ(local_address_through(runtime, transport_adapter("127.0.0.5", std::nullopt, true, "lo")), "127.0.0.5");
  EXPECT_EQ(local_address_through(runtime, net::AdapterChoice::name_only("eth7")),
            "the network adapter eth7 is not connected");
  // Refused although the adapter has an IPv6 address, by the same rule as in the server filter:
  // with both families present, IPv4 is the one used.
  EXPECT_EQ(local_address_through(runtime, transport_adapter("192.0.2.1", "2001:db8::1"), "2001:db8::99"),
            "2001:db8::99 can't be reached through eth9: it has no address of that kind (IPv4 or IPv6)");
  EXPECT_EQ(local_address_through(runtime, transport_adapter(std::nullopt, "2001:db8::1"), "192.0.2.50"),
            "192.0.2.50 can't be reached through eth9: it has no address of that kind (IPv4 or IPv6)");
}

}  // namespace
