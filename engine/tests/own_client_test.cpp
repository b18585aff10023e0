#include "engine/net/own_client.h"

#include "core/runtime.h"
#include "engine/http/download_client.h"
#include "engine/http/send_request.h"
#include "engine/tests/answer_body.h"
#include "engine/tests/scoped_env.h"
#include "testing/nginx.h"
#include "testing/pattern.h"
#include "testing/proxy_servers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using engine_test::ScopedEnv;

net::AdapterChoice adapter_v4(std::string name = "eth9") {
  net::ResolvedAdapter a{.label = name + " (192.0.2.7)", .name = name, .index = 9};
  a.ipv4 = asio::ip::make_address_v4("192.0.2.7");
  return net::AdapterChoice::resolved(a);
}

net::SystemProxyLookup proxy_is(std::optional<std::string> text) {
  return [text](std::string_view) { return text; };
}

std::string proxy_text(const download::ProxySetting& p) {
  if (std::holds_alternative<download::ProxyNone>(p)) return "none";
  if (std::holds_alternative<download::ProxySystem>(p)) return "system";
  if (const auto* m = std::get_if<download::ProxyManual>(&p))
    return "manual " + m->url + (m->http && m->https ? " (all)" : " (some)");
  return "script";
}

std::string error_text(const net::AdapterError& e) {
  if (const auto* down = std::get_if<net::AdapterError::Down>(&e.value)) return "down " + down->label;
  if (const auto* family = std::get_if<net::AdapterError::Family>(&e.value))
    return "family " + family->label + " " + family->ip;
  return "other";
}

TEST(OwnClient, SettingsByAdapterAndSystemProxy) {
  struct Case {
    const char* name;
    net::AdapterChoice adapter;
    std::string target;
    std::optional<std::string> system_proxy;
    std::string want;  // the proxy setting, or the error
  };
  const Case cases[] = {
      {"no adapter: the client detects the system proxy itself", {}, "https://a.test/x", "http://p:1", "system"},
      {"adapter, no system proxy: none", adapter_v4(), "https://a.test/x", std::nullopt, "none"},
      {"adapter, system proxy made explicit", adapter_v4(), "https://a.test/x", "http://10.0.0.1:3128/",
       "manual http://10.0.0.1:3128/ (all)"},
      {"adapter, proxy on this computer", adapter_v4(), "https://a.test/x", "http://127.0.0.1:3128/",
       "manual http://127.0.0.1:3128/ (all)"},
      {"IPv4 adapter, IPv6 proxy, domain target", adapter_v4(), "https://a.test/x", "http://[2001:db8::1]:3128/",
       "family eth9 (192.0.2.7) 2001:db8::1"},
      {"IPv4 adapter, IPv6 target", adapter_v4(), "https://[2001:db8::2]/x", std::nullopt,
       "family eth9 (192.0.2.7) 2001:db8::2"},
      {"name only, even on this computer", net::AdapterChoice::name_only("wlan7"), "http://127.0.0.1/x",
       std::nullopt, "down wlan7"},
      {"target that does not read", adapter_v4(), "not an address", std::nullopt, "down eth9 (192.0.2.7)"},
      {"unreadable proxy kept for the builder to refuse", adapter_v4(), "https://a.test/x", "not a proxy",
       "manual not a proxy (all)"},
  };
  dns::DnsConfig dns;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = net::build_client(dns, c.adapter, c.target, proxy_is(c.system_proxy));
    EXPECT_EQ(got ? proxy_text(got->proxy) : error_text(got.error()), c.want);
    if (got) {
      EXPECT_EQ(got->adapter.is_none(), c.adapter.is_none());
    }
  }
}

struct OwnFetched {
  int status = 0;
  std::string body{};
};

download::Result<OwnFetched> own_fetch(rt::Runtime& runtime, const download::DownloadClient& client, const std::string& address) {
  auto task = [&]() -> asio::awaitable<download::Result<OwnFetched>> {
    rt::CancelToken token;
    download::ClientRequest request{.address = url::Url::parse(address).value()};
    auto answer = co_await client.send(std::move(request), token);
    if (!answer) co_return std::unexpected(answer.error());
    OwnFetched out{.status = answer->status()};
    auto body = co_await engine_test::rest_of_body(*answer, token);
    if (!body) co_return std::unexpected(body.error());
    out.body = std::move(*body);
    co_return out;
  };
  return rt::block_on(runtime, task()).value();
}

class OwnClientRequests : public ::testing::Test {
 protected:
  void SetUp() override { fixture::write_pattern_file(nginx.root() / "release.bin", kSize); }
  static constexpr std::uint64_t kSize = 200'000;
  rt::Runtime runtime;
  fixture::NginxServer nginx;
  ScopedEnv method{"REQUEST_METHOD", std::nullopt};
  ScopedEnv http_upper{"HTTP_PROXY", std::nullopt}, all{"all_proxy", std::nullopt}, all_upper{"ALL_PROXY", std::nullopt};
  ScopedEnv no{"no_proxy", std::nullopt}, no_upper{"NO_PROXY", std::nullopt};
};

TEST_F(OwnClientRequests, Direct) {
  ScopedEnv http("http_proxy", std::nullopt);
  const std::string address = nginx.url("/release.bin");
  auto options = net::build_client(dns::DnsConfig{}, net::AdapterChoice{}, address);
  ASSERT_TRUE(options);
  options->user_agent = "zarodownload-test";
  auto client = download::build_standalone_client(runtime, *options, url::Url::parse(address).value());
  ASSERT_TRUE(client) << download::display_error(client.error());
  const auto got = own_fetch(runtime, **client, address);
  ASSERT_TRUE(got) << download::display_error(got.error());
  EXPECT_EQ(got->status, 200);
  EXPECT_TRUE(fixture::matches_pattern(0, got->body));
  EXPECT_EQ(got->body.size(), kSize);
  EXPECT_FALSE((*client)->proxied());
}

// Through the system proxy: found by the client itself without an adapter, made explicit with one.
// The adapter names no real interface: the request only succeeds because the proxy on this computer
// is exempt from the binding. squid alone knows the target's name.
TEST_F(OwnClientRequests, ThroughSquid) {
  if (!fixture::program_exists(fixture::kSquid)) GTEST_SKIP() << "squid is not installed";
  fixture::SquidServer squid({.user = fixture::ProxyUser{"dora", "pw-own"}, .hosts = {"127.0.0.1 updates.test"}});
  const std::string proxy = "http://dora:pw-own@127.0.0.1:" + std::to_string(squid.port());
  const std::string address = "http://updates.test:" + std::to_string(nginx.port()) + "/release.bin";
  const std::pair<const char*, net::AdapterChoice> cases[] = {{"no adapter", {}}, {"adapter", adapter_v4("zd-nowhere0")}};
  ScopedEnv http("http_proxy", proxy);
  for (const auto& [name, adapter] : cases) {
    SCOPED_TRACE(name);
    auto options = net::build_client(dns::DnsConfig{}, adapter, address);
    ASSERT_TRUE(options) << error_text(options.error());
    auto client = download::build_standalone_client(runtime, *options, url::Url::parse(address).value());
    ASSERT_TRUE(client) << download::display_error(client.error());
    const auto got = own_fetch(runtime, **client, address);
    ASSERT_TRUE(got) << download::display_error(got.error());
    EXPECT_EQ(got->status, 200);
    EXPECT_EQ(got->body.size(), kSize);
    EXPECT_TRUE((*client)->proxied());
  }
  // squid writes a request's line once the transaction has ended, which may be a moment after the
  // answer reached us.
  std::string log;
  std::size_t seen = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  do {
    log = squid.access_log();
    seen = 0;
    for (auto at = log.find(address + " dora "); at != std::string::npos; at = log.find(address + " dora ", at + 1))
      ++seen;
    if (seen >= 2) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (std::chrono::steady_clock::now() < until);
  EXPECT_EQ(seen, 2u) << log;
}

}  // namespace
