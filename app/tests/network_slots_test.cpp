// The process-wide network choices: what a push leaves for background work, and which values
// count as unchanged.
#include <gtest/gtest.h>

#include "app/network/network_slots.h"
#include "tools/process/network_route.h"
#include "tools/update/tool_download.h"

namespace {

download::ProxyManual manual(bool https) {
  return download::ProxyManual{.url = "http://proxy.test:3128", .login = download::ProxyLogin{"u", "p"}, .http = true, .https = https};
}

TEST(NetworkSlots, PushesReachTheOptionsOfBackgroundWork) {
  settings::sync_proxy(manual(false));
  dns::DnsConfig dns;
  dns.kind = dns::DnsConfig::Kind::Https;
  dns.url = "https://dns.test/dns-query";
  settings::sync_dns(dns);
  settings::sync_adapter(net::AdapterChoice::name_only("eth9"));

  auto options = settings::net_options();
  EXPECT_EQ(options.proxy, download::ProxySetting(manual(false)));
  EXPECT_EQ(options.dns, dns);
  ASSERT_NE(options.adapter.name_only(), nullptr);
  EXPECT_EQ(*options.adapter.name_only(), "eth9");
  EXPECT_EQ(options.user_agent, tools_update::kToolUserAgent);

  // The tools' runner got the same three values.
  ASSERT_NE(proc::current_adapter().name_only(), nullptr);
  EXPECT_EQ(*proc::current_adapter().name_only(), "eth9");
  EXPECT_EQ(proc::relay_network().dns, dns);
  settings::sync_adapter(net::AdapterChoice{});
  EXPECT_TRUE(proc::current_adapter().is_none());
  proc::Command command;
  EXPECT_TRUE(proc::network_args(command, proc::ToolForm::YtDlp, "http://a.test/").value().empty());
  EXPECT_EQ(command.env.at("HTTP_PROXY"), "http://u:p@proxy.test:3128");

  // Only the https flag changes: the slot takes the new value.
  settings::sync_proxy(manual(true));
  EXPECT_EQ(settings::net_options().proxy, download::ProxySetting(manual(true)));
  settings::sync_proxy(download::ProxyPac{"function FindProxyForURL(u, h) { return 'DIRECT'; }"});
  EXPECT_EQ(settings::net_options().proxy,
            download::ProxySetting(download::ProxyPac{"function FindProxyForURL(u, h) { return 'DIRECT'; }"}));
  settings::sync_adapter(net::AdapterChoice{});
  EXPECT_TRUE(settings::current_adapter().is_none());
}

TEST(NetworkSlots, AdapterComparison) {
  net::ResolvedAdapter eth;
  eth.name = "eth9";
  const auto resolved = net::AdapterChoice::resolved(eth);
  const auto resolved_copy = net::AdapterChoice::resolved(eth);
  net::ResolvedAdapter other = eth;
  other.name = "eth8";
  struct Case {
    const char* name;
    net::AdapterChoice a, b;
    bool same;
  };
  const Case cases[] = {
      {"none and none", {}, {}, true},
      {"none and a name", {}, net::AdapterChoice::name_only("eth9"), false},
      {"equal names", net::AdapterChoice::name_only("eth9"), net::AdapterChoice::name_only("eth9"), true},
      {"one shared record", resolved, resolved, true},
      {"equal records", resolved, resolved_copy, true},
      {"other record", resolved, net::AdapterChoice::resolved(other), false},
      {"resolved and a name of the same text", resolved, net::AdapterChoice::name_only("eth9"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(settings::same_adapter(c.a, c.b), c.same);
  }
}

}  // namespace
