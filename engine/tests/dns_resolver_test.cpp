/*
 * Tests the resolver in two layers: the DnsResolverSetup tests check how a DnsConfig turns into
 * targets and server entries, and the DnsResolver tests run real lookups, mostly against local
 * dnsmasq and unbound processes. The lookups go through look_up, which builds a new resolver for
 * each call and blocks until it has an answer or a failure. A server object has to outlive its
 * lookups, because its destructor kills the process. The negative flag of a failure separates a
 * server's answer that the name does not exist from a server that could not be reached or trusted.
 */
#include "engine/net/dns_resolver.h"

#include "core/runtime.h"
#include "engine/net/internal/dns_wire.h"
#include "engine/tests/dns_test_support.h"
#include "engine/tests/test_values.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <tuple>

namespace {

using engine_test::ip;
using engine_test::ep;
const asio::ip::address kLoopback = ip("127.0.0.1");

// Has an IPv4 address and no IPv6 one, so server_entries must leave out IPv6 servers when given
// this adapter.
net::AdapterChoice v4_adapter() {
  return net::AdapterChoice::resolved(
      net::ResolvedAdapter{.label = "eth9", .name = "eth9", .ipv4 = asio::ip::make_address_v4("198.51.100.1")});
}

std::string text_of(const std::vector<dns::ServerEntry>& entries) {
  std::string out;
  for (const auto& e : entries) {
    if (!out.empty()) out += " ";
    const auto host = e.address.is_v6() ? "[" + e.address.to_string() + "]" : e.address.to_string();
    out += host + ":" + std::to_string(e.port);
    if (!e.server_name.empty()) out += " " + e.server_name;
    if (!e.path.empty()) out += " " + e.path;
  }
  return out;
}

TEST(DnsResolverSetup, QueryEndpoint) {
  const std::tuple<const char*, const char*, std::string> cases[] = {
      {"IPv6 literal", "https://[2001:db8::53]/dns-query", "2001:db8::53 443 /dns-query literal"},
      {"name, port, no path", "https://dns.example.com:8443", "dns.example.com 8443 /"},
      {"http", "http://dns.example.com/dns-query", "L: http://dns.example.com/dns-query: not an https:// address"},
      {"not an address", "dns query", "L: dns query: "},
  };
  for (const auto& [name, url, want] : cases) {
    SCOPED_TRACE(name);
    const dns::DnsConfig config{.kind = dns::DnsConfig::Kind::Https, .url = url, .label = "L"};
    const auto got = dns::doh_target(config);
    const std::string text = got ? got->server_name + " " + std::to_string(got->port) + " " + got->path +
                                       (got->literal ? " literal" : "")
                                 : dns::display_lookup_error(got.error());
    // Only the start is compared, so "L: dns query: " matches whatever reason the URL parser
    // appends.
    EXPECT_EQ(text.substr(0, want.size()), want);
  }
}

TEST(DnsResolverSetup, ServerLists) {
  using Kind = dns::DnsConfig::Kind;
  const std::vector plain_servers = {ep("2001:db8::53", 53), ep("192.0.2.53", 53), ep("198.51.100.53", 5353)};
  struct Case {
    const char* name;
    dns::DnsConfig config;
    net::AdapterChoice adapter;
    // Addresses of the DoH host, used by the https case. That case takes the port, name and path
    // from the URL, so each address becomes an entry with 443, dns.test and /q.
    std::vector<asio::ip::address> doh;
    std::string want;
  };
  const Case cases[] = {
      {"plain, IPv4 first", {.kind = Kind::Plain, .servers = plain_servers, .label = "L"}, {}, {},
       "192.0.2.53:53 198.51.100.53:5353 [2001:db8::53]:53"},
      {"IPv4 adapter drops IPv6", {.kind = Kind::Plain, .servers = plain_servers, .label = "L"}, v4_adapter(), {},
       "192.0.2.53:53 198.51.100.53:5353"},
      {"TLS name on every server", {.kind = Kind::Tls, .servers = {ep("192.0.2.1", 853)}, .server_name = "dns.test", .label = "L"},
       {}, {}, "192.0.2.1:853 dns.test"},
      {"only IPv6 servers", {.kind = Kind::Tls, .servers = {ep("2001:db8::1", 853)}, .server_name = "d", .label = "L"},
       v4_adapter(), {},
       "L: none of its servers can be reached through eth9: it has no address of their kind (IPv4 or IPv6)"},
      {"adapter not connected", {.kind = Kind::Plain, .servers = plain_servers, .label = "L"},
       net::AdapterChoice::name_only("eth7"), {}, "the network adapter eth7 is not connected"},
      {"no server", {.kind = Kind::Plain, .label = "L"}, {}, {}, "L: no server given"},
      {"https, IPv4 first", {.kind = Kind::Https, .url = "https://dns.test/q", .label = "L"}, {},
       {ip("2001:db8::1"), ip("192.0.2.1")}, "192.0.2.1:443 dns.test /q [2001:db8::1]:443 dns.test /q"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = dns::server_entries(c.config, c.adapter, c.doh);
    EXPECT_EQ(got ? text_of(*got) : dns::display_lookup_error(got.error()), c.want);
  }
}

TEST(DnsResolverSetup, HostsFile) {
  const auto dir = dnstest::make_temp_dir("zd-hosts");
  dnstest::write_file(dir / "hosts", "# test\n::1 Both.Example.TEST\n192.0.2.7 both.example.test other\n");
  const auto table = dns::wire::HostsTable::read(dir / "hosts");
  // The lookup ignores case and the trailing dot and joins the matches of both lines. The IPv4
  // address comes first although ::1 is first in the file.
  EXPECT_EQ(table->lookup("BOTH.example.test."), (std::vector{ip("192.0.2.7"), ip("::1")}));
  EXPECT_TRUE(table->lookup("missing").empty());
  // A missing file must give an empty table and not a null pointer, since the result is
  // dereferenced at once.
  EXPECT_TRUE(dns::wire::HostsTable::read(dir / "absent")->lookup("other").empty());
  std::filesystem::remove_all(dir);
}

using Lookup = std::expected<std::vector<asio::ip::address>, dns::QueryFailure>;

// Builds a resolver for `config` and looks `host` up with it.
Lookup look_up(rt::Runtime& runtime, dns::DnsConfig config, const std::string& host,
               std::vector<std::string> certificates = {},
               dns::ResolverOptions options = dnstest::patient_options()) {
  // The coroutine uses the lambda's captured references, so both the lambda and the locals must
  // live until it ends. They do, because block_on returns only after that.
  auto task = [&]() -> asio::awaitable<Lookup> {
    const net::AdapterChoice none;
    auto resolver = co_await dns::build_library_resolver(runtime, config, certificates, none, options);
    // A resolver that cannot be built is reported as a QueryFailure too, so the tests deal with a
    // single error type.
    if (!resolver) co_return std::unexpected(dns::QueryFailure{.message = dns::display_lookup_error(resolver.error())});
    co_return co_await (*resolver)->lookup_ip(host);
  };
  // This value() unwraps block_on's own result. The Lookup inside still holds either the addresses
  // or the DNS failure.
  return rt::block_on(runtime, task()).value();
}

TEST(DnsResolver, PlainDnsOverTcp) {
  // The two records for dual.example.test cover both address families, and one lookup has to
  // return both, IPv4 first.
  dnstest::Dnsmasq server({{"www.example.test", "127.0.0.1"}, {"dual.example.test", "127.0.0.2"},
                           {"dual.example.test", "::1"}});
  rt::Runtime runtime;
  const dns::DnsConfig config{.kind = dns::DnsConfig::Kind::Plain, .servers = {server.endpoint()}, .label = "L"};
  EXPECT_EQ(look_up(runtime, config, "WWW.example.test").value(), std::vector{kLoopback});
  EXPECT_EQ(look_up(runtime, config, "dual.example.test").value(), (std::vector{ip("127.0.0.2"), ip("::1")}));
  // dnsmasq runs with --local=/example.test/, so it answers for this unlisted name itself instead
  // of forwarding the question, and the failure is a negative one.
  const auto missing = look_up(runtime, config, "nope.example.test");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().negative);
}

TEST(DnsResolver, NoUdpLeaves) {
  dnstest::Unbound server({{"www.example.test", "127.0.0.1"}});
  // The server listens on TCP only; a UDP socket on the same port sees any datagram we send.
  const int trap = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(server.tcp_port());
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // UDP and TCP port numbers are separate, so this bind works although unbound already holds the
  // same number on TCP. Without the trap the check below would prove nothing, hence the ASSERT.
  ASSERT_EQ(::bind(trap, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  rt::Runtime runtime;
  const dns::DnsConfig config{.kind = dns::DnsConfig::Kind::Plain,
                              .servers = {ep("127.0.0.1", server.tcp_port())}, .label = "L"};
  EXPECT_EQ(look_up(runtime, config, "www.example.test").value(), std::vector{kLoopback});
  char byte = 0;
  // The socket is non-blocking, so -1 with EAGAIN means that no datagram is waiting. A datagram
  // with content would make recv return 1.
  EXPECT_EQ(::recv(trap, &byte, 1, 0), -1);
  EXPECT_EQ(errno, EAGAIN);
  ::close(trap);
}

TEST(DnsResolver, TlsAndHttps) {
  dnstest::Unbound server({{"www.example.test", "127.0.0.1"}, {"www.example.test", "::1"}});
  rt::Runtime runtime;
  using Kind = dns::DnsConfig::Kind;
  const auto https = std::to_string(server.https_port());
  // All cases talk to the same unbound process. The path /dns-query has to match the http-endpoint
  // in its configuration.
  const std::pair<const char*, dns::DnsConfig> cases[] = {
      {"TLS", {.kind = Kind::Tls, .servers = {ep("127.0.0.1", server.tls_port())}, .server_name = "localhost", .label = "L"}},
      {"HTTPS to an address", {.kind = Kind::Https, .url = "https://127.0.0.1:" + https + "/dns-query", .label = "L"}},
      {"HTTPS to a name with its addresses",
       {.kind = Kind::Https, .url = "https://localhost:" + https + "/dns-query", .addresses = {kLoopback}, .label = "L"}},
  };
  for (const auto& [name, config] : cases) {
    SCOPED_TRACE(name);
    // The server's certificate is self-signed, so passing it as an extra certificate is what lets
    // the handshake succeed.
    const auto found = look_up(runtime, config, "www.example.test", {server.certificate()});
    ASSERT_TRUE(found) << found.error().message;
    EXPECT_EQ(*found, (std::vector{kLoopback, ip("::1")}));
    const auto missing = look_up(runtime, config, "nope.example.test", {server.certificate()});
    ASSERT_FALSE(missing);
    // example.test is a static zone in unbound, so a name without data there gets a real "no such
    // name" answer.
    EXPECT_TRUE(missing.error().negative);
    // Without the extra certificate the server is not trusted.
    const auto untrusted = look_up(runtime, config, "www.example.test");
    ASSERT_FALSE(untrusted);
    // A failed handshake says nothing about the name, so it must not count as a negative answer.
    EXPECT_FALSE(untrusted.error().negative);
  }
  // Copies the TLS case and changes only the expected name. The certificate is still supplied, so
  // the refusal comes from the name mismatch.
  dns::DnsConfig wrong_name = cases[0].second;
  wrong_name.server_name = "dns.example.test";
  const auto refused = look_up(runtime, wrong_name, "www.example.test", {server.certificate()});
  ASSERT_FALSE(refused);
  EXPECT_FALSE(refused.error().negative);
}

TEST(DnsResolver, FailuresAndHostsFile) {
  rt::Runtime runtime;
  const auto port = dnstest::free_tcp_port();  // nobody listens there
  const dns::DnsConfig config{.kind = dns::DnsConfig::Kind::Plain, .servers = {ep("127.0.0.1", port)}, .label = "L"};
  const auto dead = look_up(runtime, config, "www.example.test");
  ASSERT_FALSE(dead);
  EXPECT_FALSE(dead.error().negative);
  EXPECT_EQ(dead.error().message, "Connection refused");

  const auto dir = dnstest::make_temp_dir("zd-hosts");
  dnstest::write_file(dir / "hosts", "192.0.2.77 Listed.Example.Test\n");
  const dns::ResolverOptions options{.timeout = std::chrono::seconds(30), .hosts_file = dir / "hosts"};
  // The config still points at the dead port, so this address can only come from the hosts file.
  // The name is asked in lower case while the file has it in mixed case.
  EXPECT_EQ(look_up(runtime, config, "listed.example.test", {}, options).value(), std::vector{ip("192.0.2.77")});
  std::filesystem::remove_all(dir);
}

}  // namespace
