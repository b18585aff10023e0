/*
 * Runs the DNS resolver against DNS servers on this machine, against a port where nothing listens
 * and with pinned hosts or a chosen network adapter. A lookup is a coroutine that block_on drives
 * to its end, and its addresses or its error become one string, so that a test compares plain
 * text. The tests that depend on the system's own resolver swap in private system files, which
 * needs root, and are skipped without it.
 */
#include "engine/net/resolve.h"

#include "core/runtime.h"
#include "engine/tests/dns_test_support.h"
#include "engine/tests/test_values.h"
#include "testing/nginx.h"

#include <gtest/gtest.h>

#include <mutex>
#include <tuple>

namespace {

using Kind = dns::DnsConfig::Kind;

using engine_test::ip;
using engine_test::ep;

// The addresses as text, or the error's text.
std::string resolve(rt::Runtime& runtime, const dns::EngineResolver& resolver, const std::string& host,
                    std::shared_ptr<dns::DnsTime> time = nullptr) {
  // The lambda captures by reference, which holds because block_on returns only after the
  // coroutine has ended, while host, time and task itself are still alive.
  auto task = [&]() -> asio::awaitable<std::string> {
    // Left empty: these lookups name no port. As a local of the coroutine it lives on while the
    // lookup is suspended.
    const std::optional<std::uint16_t> port;
    auto found = co_await resolver.resolve(host, port, time);
    if (!found) co_return dns::display_resolve_failure(found.error());
    std::string out;
    // Joins several addresses with single spaces; the test for an empty string keeps a space from
    // the front.
    for (const auto& a : *found) out += (out.empty() ? "" : " ") + a.to_string();
    co_return out;
  };
  return rt::block_on(runtime, task()).value();
}

// A plain DNS server at a local port where nothing is expected to listen, so a query ends in
// "Connection refused" quickly instead of a timeout. The label is the name that error texts give
// the server, and fallback says whether the system's resolver may be asked next.
dns::DnsConfig dead_plain(bool fallback) {
  return {.kind = Kind::Plain, .servers = {ep("127.0.0.1", dnstest::free_tcp_port())},
          .label = "your DNS (plain DNS)", .fallback = fallback};
}

// The name ends in .test, which public DNS doesn't serve, so a finished download shows that the
// address came from the configured server.
TEST(Resolve, DownloadThroughEachTransport) {
  dnstest::Unbound unbound({{"www.example.test", "127.0.0.1"}});
  dnstest::Dnsmasq dnsmasq({{"www.example.test", "127.0.0.1"}});
  fixture::NginxServer nginx;
  dnstest::write_file(nginx.root() / "file.txt", "resolved and downloaded");
  rt::Runtime runtime;
  const auto https = std::to_string(unbound.https_port());
  // The plain case asks dnsmasq, the two encrypted ones ask unbound at its TLS and HTTPS ports.
  // The HTTPS case also gives the address of its query endpoint, so localhost in the URL needs no
  // lookup of its own; SetupFailureIsNotKept leaves that address out on purpose.
  const std::pair<const char*, dns::DnsConfig> cases[] = {
      {"plain DNS over TCP", {.kind = Kind::Plain, .servers = {dnsmasq.endpoint()}, .label = "L"}},
      {"DNS over TLS", {.kind = Kind::Tls, .servers = {ep("127.0.0.1", unbound.tls_port())}, .server_name = "localhost", .label = "L"}},
      {"DNS over HTTPS", {.kind = Kind::Https, .url = "https://localhost:" + https + "/dns-query", .addresses = {ip("127.0.0.1")}, .label = "L"}},
  };
  for (const auto& [name, config] : cases) {
    SCOPED_TRACE(name);
    // The test server's certificate is passed as an extra one for the encrypted transports; the
    // plain case gets it too and has no use for it.
    auto resolver = dns::new_resolver(runtime, {.port = nginx.port(), .config = config,
                                                .extra_certificates = {unbound.certificate()},
                                                .options = dnstest::patient_options()});
    const auto url = "http://www.example.test:" + std::to_string(nginx.port()) + "/file.txt";
    const auto got = dnstest::fetch(runtime, *resolver, {}, url);
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(got->status, 200);
    EXPECT_EQ(got->body, "resolved and downloaded");
  }
}

TEST(Resolve, AnswersAndErrors) {
  dnstest::Dnsmasq dnsmasq({{"www.example.test", "127.0.0.1"}});
  rt::Runtime runtime;
  // Fallback is on here so that the "no such name" case means something: a server that answers
  // "doesn't exist" has answered, and the system must not be asked after it.
  const dns::DnsConfig live{.kind = Kind::Plain, .servers = {dnsmasq.endpoint()}, .label = "your DNS (plain DNS)", .fallback = true};
  std::mutex mu;
  std::vector<std::string> messages;
  // The lock lets the sink be called from whichever thread the lookup runs on.
  const dns::MessageSink sink = [&](std::string line) {
    std::lock_guard lock(mu);
    messages.push_back(std::move(line));
  };
  // Columns are the case, the resolver's parts, the host and the expected text; an empty text
  // means that the answer must contain 127.0.0.1. The dead server in the pinned and localhost
  // cases proves that the configured DNS wasn't needed. The two adapter cases pin their host as
  // well: a pinned address still has to be reachable through the chosen adapter.
  const std::tuple<const char*, dns::ResolverParts, const char*, std::string> cases[] = {
      {"a record", {.config = live}, "WWW.Example.Test", "127.0.0.1"},
      {"no such name: no fallback", {.config = live, .on_message = sink}, "nope.example.test",
       "your DNS (plain DNS) says nope.example.test doesn't exist"},
      {"dead server without fallback", {.config = dead_plain(false)}, "www.example.test",
       "couldn't look up www.example.test with your DNS (plain DNS): Connection refused"},
      {"local name to the system", {.config = dead_plain(false)}, "localhost", ""},
      {"pinned, in any case", {.pinned = {{"Files.Example.TEST", {ip("192.0.2.9")}}}, .config = dead_plain(false)},
       "FILES.example.test", "192.0.2.9"},
      {"adapter not connected", {.pinned = {{"files.example.test", {ip("192.0.2.9")}}}, .adapter = net::AdapterChoice::name_only("eth7")},
       "files.example.test", "the network adapter eth7 is not connected"},
      {"pinned address the adapter can't reach",
       {.pinned = {{"v6.example.test", {ip("2001:db8::9")}}},
        .adapter = net::AdapterChoice::resolved({.label = "eth9", .name = "eth9", .ipv4 = asio::ip::make_address_v4("198.51.100.1")})},
       "v6.example.test", "2001:db8::9 can't be reached through eth9: it has no address of that kind (IPv4 or IPv6)"},
  };
  for (const auto& [name, parts, host, want] : cases) {
    SCOPED_TRACE(name);
    auto resolver = dns::new_resolver(runtime, parts);
    const auto got = resolve(runtime, *resolver, host);
    if (want.empty()) {
      // A search and not a comparison, because a system may list ::1 for localhost beside
      // 127.0.0.1.
      EXPECT_NE(got.find("127.0.0.1"), std::string::npos) << got;
    } else {
      EXPECT_EQ(got, want);
    }
  }
  // The sink belongs to the "no such name" case alone, so an empty list shows that no fallback was
  // announced there.
  EXPECT_TRUE(messages.empty());
  auto timed = dns::new_resolver(runtime, {.config = live});
  // The caller shares this object with the lookup, which adds the time it took; the caller reads
  // it after the lookup is done.
  auto time = std::make_shared<dns::DnsTime>();
  EXPECT_EQ(resolve(runtime, *timed, "www.example.test", time), "127.0.0.1");
  EXPECT_GT(time->nanoseconds.load(), 0);
}

// A thread whose /etc/hosts and /etc/resolv.conf are the test's own, so the system's resolver
// answers from a file and never asks a server elsewhere.
struct SystemFiles {
  // Initialized before the constructor's body runs, so the folder is there when the two files are
  // written into it.
  std::filesystem::path dir = dnstest::make_temp_dir("zd-system");
  SystemFiles(const std::string& hosts) {
    dnstest::write_file(dir / "hosts", hosts);
    // One attempt of one second bounds the wait for a name that the hosts file doesn't have.
    dnstest::write_file(dir / "resolv.conf", "nameserver 127.0.0.1\noptions timeout:1 attempts:1\n");
  }
  ~SystemFiles() { std::filesystem::remove_all(dir); }
  // Pairs of a private file and the system path it stands in for, in the form run_isolated takes.
  // The files must stay in place while the isolated part runs, so this object has to outlive that
  // call.
  std::vector<dnstest::FileSwap> swaps() const {
    return {{dir / "hosts", "/etc/hosts"}, {dir / "resolv.conf", "/etc/resolv.conf"}};
  }
};

TEST(Resolve, FallbackToTheSystem) {
  if (!dnstest::is_root()) GTEST_SKIP() << "needs root for a private /etc/hosts (mount namespace)";
  SystemFiles files("127.0.0.1 localhost\n127.0.0.1 sys.example.test\n");
  dnstest::run_isolated(std::nullopt, files.swaps(), [&] {
    // Created inside the isolated part: on Linux a new thread inherits the mount namespace of the
    // thread that starts it, so the runtime's threads see the swapped files. A runtime made before
    // would read the machine's own.
    rt::Runtime runtime;
    std::mutex mu;
    std::vector<std::string> messages;
    // The engine's resolver reads a hosts file of its own here, so only the system knows the name.
    dnstest::write_file(files.dir / "empty", "");
    // Fallback is on and the configured server refuses, so the lookup goes on to the system, whose
    // hosts file maps sys.example.test to 127.0.0.1.
    auto resolver = dns::new_resolver(runtime, {.config = dead_plain(true),
                                                .on_message =
                                                    [&](std::string line) {
                                                      std::lock_guard lock(mu);
                                                      messages.push_back(std::move(line));
                                                    },
                                                .options = {.hosts_file = files.dir / "empty"}});
    EXPECT_EQ(resolve(runtime, *resolver, "sys.example.test"), "127.0.0.1");
    // One lookup that fell back gives exactly one message. ASSERT stops here otherwise, before
    // messages[0] is read.
    ASSERT_EQ(messages.size(), 1u);
    // rfind with position 0 can match only at the start, so this is a prefix test; the rest of the
    // message is left open and printed on failure.
    EXPECT_EQ(messages[0].rfind("Couldn't look up sys.example.test with your DNS (plain DNS) (Connection refused)", 0), 0u)
        << messages[0];
    // The system fails too: the error names the configured DNS.
    const auto both = resolve(runtime, *resolver, "gone.example.test");
    // The reason after the colon isn't compared, only that the message names the configured DNS
    // although the system was asked last.
    EXPECT_EQ(both.rfind("couldn't look up gone.example.test with your DNS (plain DNS): ", 0), 0u) << both;
  });
}

TEST(Resolve, SetupFailureIsNotKept) {
  if (!dnstest::is_root()) GTEST_SKIP() << "needs root for a private /etc/hosts (mount namespace)";
  dnstest::Unbound unbound({{"www.example.test", "127.0.0.1"}});
  // Without a line for localhost the system can't resolve the host of the query URL, so building
  // the resolver fails at first.
  SystemFiles files("# the query endpoint's name is not known yet\n");
  dnstest::run_isolated(std::nullopt, files.swaps(), [&] {
    rt::Runtime runtime;
    // No addresses are given for the endpoint, so localhost has to be looked up through the system
    // before the first query can be sent.
    const dns::DnsConfig config{.kind = Kind::Https,
                                .url = "https://localhost:" + std::to_string(unbound.https_port()) + "/dns-query",
                                .label = "L"};
    auto resolver = dns::new_resolver(runtime, {.config = config,
                                                .extra_certificates = {unbound.certificate()},
                                                .options = dnstest::patient_options()});
    // Two resolutions during one failing build get its one error.
    auto both = [&]() -> asio::awaitable<std::pair<std::string, std::string>> {
      using namespace asio::experimental::awaitable_operators;
      // An asio awaitable starts only when it is awaited, so the arguments are named objects that
      // still exist then; temporaries made in the two calls below would be gone.
      const std::optional<std::uint16_t> port;
      const std::shared_ptr<dns::DnsTime> no_time;
      auto a = resolver->resolve("www.example.test", port, no_time);
      auto b = resolver->resolve("www.example.test", port, no_time);
      // The && operator runs both lookups together and waits for both, so the second one arrives
      // while the first one's build is still under way. Awaiting them one after the other would
      // test two separate builds.
      auto [ra, rb] = co_await (std::move(a) && std::move(b));
      co_return std::pair{ra ? std::string("ok") : dns::display_resolve_failure(ra.error()),
                          rb ? std::string("ok") : dns::display_resolve_failure(rb.error())};
    };
    const auto [first, second] = rt::block_on(runtime, both()).value();
    EXPECT_EQ(first.rfind("couldn't look up localhost with L: ", 0), 0u) << first;
    EXPECT_EQ(first, second);
    dnstest::write_file(files.dir / "hosts", "127.0.0.1 localhost\n");  // same file, seen through the mount
    // The same resolver object is used again: it succeeds only if the failed build was dropped and
    // a new one reads the changed hosts file.
    EXPECT_EQ(resolve(runtime, *resolver, "www.example.test"), "127.0.0.1");
  });
}

TEST(Resolve, Ftp) {
  rt::Runtime runtime;
  // Gives the first address found, an empty string for an empty list, or the error's text. The DNS
  // server is a dead one in each call below, so an address can't have come from it.
  const auto run = [&](std::string host, dns::DnsConfig config, net::AdapterChoice adapter) {
    auto task = [&]() -> asio::awaitable<std::string> {
      const std::vector<std::string> no_certificates;
      const dns::ResolverOptions options;
      auto found = co_await dns::resolve_for_ftp(runtime, host, 21, config, adapter, no_certificates, options);
      if (!found) co_return dns::display_lookup_error(found.error());
      co_return found->empty() ? std::string() : found->front().to_string();
    };
    return rt::block_on(runtime, task()).value();
  };
  const auto v4 = net::AdapterChoice::resolved({.label = "eth9", .name = "eth9", .ipv4 = asio::ip::make_address_v4("198.51.100.1")});
  // An IPv6 address in brackets, as a URL writes it, is returned without the brackets and without
  // asking the DNS.
  EXPECT_EQ(run("[2001:db8::1]", dead_plain(false), {}), "2001:db8::1");
  // The adapter has an IPv4 address only, so even an address that needs no lookup is refused.
  EXPECT_EQ(run("[2001:db8::1]", dead_plain(false), v4),
            "2001:db8::1 can't be reached through eth9: it has no address of that kind (IPv4 or IPv6)");
  // The missing adapter is reported before any query; had the dead server been asked first, the
  // text would end in "Connection refused".
  EXPECT_EQ(run("files.example.test", dead_plain(false), net::AdapterChoice::name_only("eth7")),
            "the network adapter eth7 is not connected");
  EXPECT_EQ(run("www.example.test", dead_plain(false), {}),
            "couldn't look up www.example.test with your DNS (plain DNS): Connection refused");
  EXPECT_EQ(run("localhost", dead_plain(false), {}).empty(), false);
}

// test_lookup reports how long the configured DNS took, and the closure turns its result into text
// like the helpers above.
TEST(Resolve, DnsTestMeasuresTheConfiguredDns) {
  dnstest::Dnsmasq dnsmasq({{"www.example.test", "127.0.0.1"}});
  rt::Runtime runtime;
  const auto test = [&](std::string host, dns::DnsConfig config, net::AdapterChoice adapter) {
    auto task = [&]() -> asio::awaitable<std::string> {
      const std::vector<std::string> no_certificates;
      const dns::ResolverOptions options;
      auto found = co_await dns::test_lookup(runtime, config, host, no_certificates, adapter, options);
      if (!found) co_return dns::display_lookup_error(found.error());
      // A result without a measured time becomes "no time", which matches no expected address, so
      // the comparison below fails on it.
      if (found->elapsed <= std::chrono::nanoseconds::zero()) co_return "no time";
      std::string out;
      for (const auto& a : found->addresses) out += (out.empty() ? "" : " ") + a.to_string();
      co_return out;
    };
    return rt::block_on(runtime, task()).value();
  };
  const dns::DnsConfig live{.kind = Kind::Plain, .servers = {dnsmasq.endpoint()}, .label = "L"};
  EXPECT_EQ(test("www.example.test", live, {}), "127.0.0.1");
  EXPECT_EQ(test("nope.example.test", live, {}), "L says nope.example.test doesn't exist");
  // No local-name rule: the configured DNS is asked, even for a local name, and its error shown.
  EXPECT_EQ(test("intranet-host", dead_plain(false), {}),
            "couldn't look up intranet-host with your DNS (plain DNS): Connection refused");
  // With the System kind there is no server to give. The answer is searched, not compared, as
  // localhost may have an IPv6 address too.
  EXPECT_NE(test("localhost", {.kind = Kind::System, .label = "system"}, {}).find("127.0.0.1"), std::string::npos);
}

}  // namespace
