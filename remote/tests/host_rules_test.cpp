/*
 * Checks the rules for which Host and Origin values are accepted, which addresses the service
 * listens on, and how its URLs are written. The functions are called directly with made-up names
 * and adapters, so the results do not depend on the machine's network. Only the test of the
 * computer name changes the process environment, and it removes the variable at its end.
 */
#include "remote/host_rules.h"

#include <gtest/gtest.h>

#include "engine/net/adapters.h"

namespace {

TEST(HostRules, HostWithoutPort) {
  // The port goes only if nothing but digits, or nothing at all, follows the colon, so "mypc:84a"
  // stays whole. Colons inside brackets belong to the IPv6 address, and an unclosed bracket leaves
  // the text as it is.
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"mypc:8463", "mypc"},       {"[fe80::1]:8463", "[fe80::1]"}, {"mypc:84a", "mypc:84a"},
      {"mypc:", "mypc"},           {"  10.0.0.1:1 ", "10.0.0.1"},   {"[fe80::1", "[fe80::1"},
      {"mypc", "mypc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(remote::host_without_port(c.in), c.want);
  }
}

TEST(HostRules, HostAllowed) {
  const std::optional<std::string> computer = "mypc";
  const std::vector<std::string> extra{"Phone.Example"};
  // The computer's name passes alone or with a local ending such as .local, .lan or .home.arpa,
  // but not under example.com. IP addresses pass without being listed. Case and a final dot do not
  // matter.
  struct Case {
    const char* host;
    bool want;
  } cases[] = {
      {"MYPC.local.", true},  {"LOCALHOST", true},     {"localhost.", true},       {"[fd00::1]", true},
      {"10.1.2.3", true},     {"mypc.home.arpa", true}, {"mypc.example.com", false}, {"phone.example", true},
      {"", false},            {"mypc.lan", true},       {"other", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    EXPECT_EQ(remote::host_allowed(c.host, extra, computer), c.want);
  }
}

TEST(HostRules, OriginAllowed) {
  using O = std::optional<std::string_view>;
  EXPECT_TRUE(remote::origin_allowed(O{"https://192.168.1.5:8463"}, {}, "192.168.1.5:8463"));
  EXPECT_FALSE(remote::origin_allowed(O{"https://192.168.1.5:8463"}, {}, "192.168.1.5"));
  EXPECT_TRUE(remote::origin_allowed(O{"HTTPS://MYPC:8463"}, {}, "mypc:8463"));
  // Without an Origin header, Sec-Fetch-Site decides. An extension's origin passes even when
  // marked cross-site, and so does a request with neither header.
  EXPECT_FALSE(remote::origin_allowed({}, O{"Cross-Site"}, "mypc"));
  EXPECT_TRUE(remote::origin_allowed(O{"moz-extension://abc"}, O{"cross-site"}, "mypc"));
  EXPECT_TRUE(remote::origin_allowed({}, {}, "mypc"));
  EXPECT_FALSE(remote::origin_allowed(O{"https://evil.example"}, {}, "mypc"));
}

TEST(HostRules, ListenIps) {
  net::AdapterInfo eth{.name = "eth0"};
  eth.ipv4 = {asio::ip::make_address_v4("192.168.1.20"), asio::ip::make_address_v4("10.0.0.5"),
              asio::ip::make_address_v4("100.64.1.1")};
  eth.ipv6 = {asio::ip::make_address_v6("fd12::1"), asio::ip::make_address_v6("2001:db8::1")};
  const std::vector<net::AdapterInfo> adapters{eth};
  auto texts = [&](std::string_view setting) {
    std::string out;
    for (const auto& ip : remote::listen_ips(setting, adapters)) out += ip.to_string() + " ";
    return out;
  };
  EXPECT_EQ(texts(""), "10.0.0.5 192.168.1.20 fd12::1 ");
  // A wildcard address gives no addresses at all, and neither does one that no adapter has.
  // Loopback is accepted although no adapter here lists it.
  EXPECT_EQ(texts("0.0.0.0"), "");
  EXPECT_EQ(texts("::"), "");
  EXPECT_EQ(texts("127.0.0.1"), "127.0.0.1 ");
  EXPECT_EQ(texts("[::1]"), "::1 ");
  EXPECT_EQ(texts("192.168.9.9"), "");
  EXPECT_EQ(texts("100.64.1.1"), "100.64.1.1 ");
  EXPECT_EQ(texts("ETH0"), "10.0.0.5 100.64.1.1 192.168.1.20 2001:db8::1 fd12::1 ");
}

TEST(HostRules, ComputerNameFromEnvironment) {
  ::setenv("COMPUTERNAME", " MYPC ", 1);
  EXPECT_EQ(remote::computer_name(), "mypc");
  ::setenv("COMPUTERNAME", std::string(64, 'a').c_str(), 1);
  // 63 characters is the longest label DNS allows, so 64 give no name rather than a shortened one.
  EXPECT_EQ(remote::computer_name(), std::nullopt);
  ::setenv("COMPUTERNAME", std::string(63, 'a').c_str(), 1);
  EXPECT_EQ(remote::computer_name(), std::string(63, 'a'));
  ::unsetenv("COMPUTERNAME");
}

TEST(HostRules, AddressUrls) {
  using asio::ip::tcp;
  const auto urls = remote::address_urls({tcp::endpoint(asio::ip::make_address("fd00::1"), 8463),
                                          tcp::endpoint(asio::ip::make_address("192.168.1.2"), 8463)});
  ASSERT_EQ(urls.size(), 2U);
  // IPv4 comes first whatever the order given. IPv6 needs brackets to keep its colons apart from
  // the port.
  EXPECT_EQ(urls[0], "https://192.168.1.2:8463/");
  EXPECT_EQ(urls[1], "https://[fd00::1]:8463/");
}

}  // namespace
