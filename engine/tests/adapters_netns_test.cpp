// Adapters and binding in network namespaces made here: a client namespace with two veth links to
// a server namespace, both routing to the server's address (the first preferred).
#include "engine/net/adapters.h"

#include "core/runtime.h"
#include "engine/net/resolve.h"
#include "engine/net/tcp_connect.h"
#include "engine/tests/dns_test_support.h"
#include "testing/nginx.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>

namespace {

using dnstest::NetNamespace;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

void ip_root(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"/usr/sbin/ip"};
  argv.insert(argv.end(), args.begin(), args.end());
  std::string out;
  if (dnstest::run(argv, &out) != 0) throw std::runtime_error("ip failed: " + out);
}

class AdaptersNetns : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!dnstest::is_root()) GTEST_SKIP() << "needs root to make network namespaces (ip netns, veth)";
    const auto id = std::to_string(::getpid());
    server_ = std::make_unique<NetNamespace>("zd-srv-" + id);
    client_ = std::make_unique<NetNamespace>("zd-cli-" + id);
    const auto& s = server_->name();
    const auto& c = client_->name();
    for (const auto* link : {"A", "B", "D"})
      ip_root({"link", "add", std::string("c") + link, "netns", c, "type", "veth", "peer", "name", std::string("s") + link,
               "netns", s});
    server_->ip({"link", "set", "lo", "up"});
    server_->ip({"addr", "add", "192.0.2.10/32", "dev", "lo"});
    server_->ip({"addr", "add", "198.51.100.2/24", "dev", "sA"});
    server_->ip({"addr", "add", "203.0.113.2/24", "dev", "sB"});
    for (const auto* link : {"sA", "sB", "sD"}) server_->ip({"link", "set", link, "up"});
    client_->ip({"link", "set", "lo", "up"});
    client_->ip({"addr", "add", "198.51.100.1/24", "dev", "cA"});
    client_->ip({"addr", "add", "203.0.113.1/24", "dev", "cB"});
    client_->ip({"addr", "add", "100.64.0.1/24", "dev", "cD"});  // cD stays down
    client_->ip({"link", "set", "cA", "up"});
    client_->ip({"link", "set", "cB", "up"});
    client_->ip({"route", "add", "192.0.2.10/32", "via", "198.51.100.2", "dev", "cA", "metric", "100"});
    client_->ip({"route", "add", "192.0.2.10/32", "via", "203.0.113.2", "dev", "cB", "metric", "200"});
  }

  std::unique_ptr<NetNamespace> server_, client_;
};

TEST_F(AdaptersNetns, DownloadLeavesThroughTheChosenAdapter) {
  const auto logs = dnstest::make_temp_dir("zd-netns");
  std::filesystem::permissions(logs, std::filesystem::perms::all);
  dnstest::run_isolated(server_->name(), {}, [&] {
    // Strict reverse-path check: a packet from 203.0.113.1 must arrive on the link of that network,
    // so binding only the source address (and leaving through cA) would not get an answer.
    dnstest::write_file("/proc/sys/net/ipv4/conf/all/rp_filter", "1");
    fixture::NginxServer nginx({.server_extra = "listen 192.0.2.10:8080; access_log " + (logs / "access.log").string() + ";"});
    dnstest::write_file(nginx.root() / "file.txt", "through the adapter");

    dnstest::run_isolated(client_->name(), {}, [&] {
      const auto adapters = net::list_adapters();
      std::vector<std::string> names;
      for (const auto& a : adapters) names.push_back(a.name);
      EXPECT_EQ(names, (std::vector<std::string>{"cA", "cB"}));  // lo skipped, cD down

      const auto chosen = net::resolve_adapter(" CB", adapters);
      ASSERT_NE(chosen.adapter(), nullptr);
      EXPECT_EQ(chosen.adapter()->label, "cB");
      EXPECT_EQ(net::best_route_source(asio::ip::make_address("192.0.2.10")), asio::ip::make_address("198.51.100.1"));
      // The local address towards a host of cB's network: cB's, by the route, once the program's
      // start-up step has run (without it, the first adapter's: cA's).
      net::install_best_route_finder();
      EXPECT_EQ(net::local_address_for(asio::ip::make_address("203.0.113.2")), asio::ip::make_address("203.0.113.1"));

      rt::Runtime runtime;
      const auto url = std::string("http://files.example.test:8080/file.txt");
      const auto fetch_through = [&](const net::AdapterChoice& adapter) {
        auto resolver = dns::new_resolver(
            runtime, {.pinned = {{"files.example.test", {asio::ip::make_address("192.0.2.10")}}}, .port = 8080,
                      .adapter = adapter});
        return dnstest::fetch(runtime, *resolver, adapter, url);
      };
      const auto plain = fetch_through({});
      ASSERT_TRUE(plain) << plain.error();
      EXPECT_EQ(plain->body, "through the adapter");
      const auto bound = fetch_through(chosen);
      ASSERT_TRUE(bound) << bound.error();
      EXPECT_EQ(bound->body, "through the adapter");
      EXPECT_EQ(bound->local_address, "203.0.113.1");

      for (const auto* name : {"cD", "nope0"}) {
        SCOPED_TRACE(name);
        const auto refused = fetch_through(net::resolve_adapter(name, adapters));
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error(), std::string("the network adapter ") + name + " is not connected");
      }

      // The engine's own connections: bound to the adapter's address and device.
      auto local = rt::block_on(runtime, [&]() -> asio::awaitable<std::string> {
        const asio::ip::tcp::endpoint target(asio::ip::make_address("192.0.2.10"), 8080);
        auto socket = co_await net::connect_stream(target, chosen);
        co_return socket ? socket->local_endpoint().address().to_string() : net::display_connect_error(socket.error());
      }());
      EXPECT_EQ(local.value(), "203.0.113.1");
    });
  });
  std::vector<std::string> sources;
  for (const auto& line : lines_of(dnstest::read_file(logs / "access.log")))
    sources.push_back(line.substr(0, line.find(' ')));
  EXPECT_EQ(sources, (std::vector<std::string>{"198.51.100.1", "203.0.113.1"}));
  std::filesystem::remove_all(logs);
}

TEST(AdaptersEmptyNetns, NoAdapterNoLocalAddress) {
  if (!dnstest::is_root()) GTEST_SKIP() << "needs root to make network namespaces (ip netns)";
  const NetNamespace empty("zd-empty-" + std::to_string(::getpid()));
  dnstest::run_isolated(empty.name(), {}, [&] {
    EXPECT_TRUE(net::list_adapters().empty());
    EXPECT_EQ(net::local_address_for(asio::ip::make_address("192.0.2.1")), std::nullopt);
  });
}

}  // namespace
