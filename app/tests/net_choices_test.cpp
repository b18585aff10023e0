// Each download's network choices from the settings: the site login for an address, the
// connections for its server, the proxy the keys describe and the one a browser's hand-off brings.
#include <gtest/gtest.h>

#include "app/intake/net_choices.h"

namespace {

url::Url address(std::string_view text) { return *url::Url::parse(text); }

TEST(NetChoices, TheFirstSiteLoginThatCoversTheAddress) {
  settings::Settings s;
  s.site_logins = {{.site = "HTTPS://Files.Example.com/files", .user = "first", .password = "1"},
                   {.site = "files.example.com", .user = "second", .password = "2"},
                   {.site = "*.shop.example", .user = "shop", .password = "3"},
                   {.site = "127.0.0.1:8766/private/", .user = "with port", .password = "4"},
                   {.site = "*.cdn.example:443", .user = "usual port", .password = "5"}};
  const struct {
    const char* address;
    std::optional<std::string> user;
  } kCases[] = {
      {"http://FILES.example.com/files", "first"},   // any scheme, any case of the host
      {"ftp://files.example.com//files/a.zip", "first"},  // leading slashes ignored
      {"https://files.example.com/files/", "first"},
      // Only whole path segments: a login for /files is not sent to /files2 or /filesX.
      {"https://files.example.com/files2", "second"},
      {"https://files.example.com/filesX/a.zip", "second"},
      {"https://files.example.com/Files/a.zip", "second"},  // case counts in the path
      {"https://shop.example/x", "shop"},
      {"https://www.shop.example/x", "shop"},
      {"https://badshop.example/x", std::nullopt},
      {"https://other.example/files", std::nullopt},
      // A server written with its port: that port, or the scheme's usual one when the address
      // gives none; another port is another server.
      {"http://127.0.0.1:8766/private/secret.bin", "with port"},
      {"http://127.0.0.1/private/secret.bin", std::nullopt},
      {"http://127.0.0.1:8767/private/secret.bin", std::nullopt},
      {"https://eu.cdn.example/x", "usual port"},
      {"http://eu.cdn.example/x", std::nullopt},
  };
  for (const auto& c : kCases) {
    const auto login = settings::site_login_for(s, address(c.address));
    EXPECT_EQ(login ? std::optional(login->user) : std::nullopt, c.user) << c.address;
  }
}

TEST(NetChoices, ConnectionsAreLimitedByTheCeiling) {
  const struct {
    std::uint32_t max;
    bool many;
    std::optional<std::uint32_t> exception;
    std::uint32_t expected;
  } kCases[] = {
      {0, false, std::nullopt, 1}, {64, false, std::nullopt, 32}, {64, true, std::nullopt, 64},
      {8, false, 200, 32},         {8, true, 200, 128},           {8, false, 0, 1},
      {8, false, 3, 3},
  };
  for (const auto& c : kCases) {
    settings::Settings s;
    s.max_connections = c.max;
    s.many_connections = c.many;
    if (c.exception) s.conn_exceptions = {{.server = "*.example.com", .count = *c.exception}};
    EXPECT_EQ(settings::connections_for(s, address("https://dl.EXAMPLE.com/a")), c.expected)
        << c.max << " " << c.many << " " << c.exception.value_or(999);
  }
  // An exception for a server written with its port.
  settings::Settings s;
  s.conn_exceptions = {{.server = "dl.example.com:8443", .count = 2}};
  EXPECT_EQ(settings::connections_for(s, address("https://dl.example.com:8443/a")), 2u);
  EXPECT_EQ(settings::connections_for(s, address("https://dl.example.com/a")), s.max_connections);
}

TEST(NetChoices, TheProxyOfTheKeysAndOfAHandOff) {
  using download::ProxyManual;
  using download::ProxyNone;
  using download::ProxySystem;
  const auto with = [](int mode, std::string host, std::string port, bool from_browser = false) {
    settings::Settings s;
    s.proxy_mode = static_cast<std::uint8_t>(mode);
    s.proxy_host = std::move(host);
    s.proxy_port = std::move(port);
    s.proxy_from_browser = from_browser;
    return s;
  };
  EXPECT_EQ(settings::proxy_setting(with(0, "", "")), download::ProxySetting(ProxyNone{}));
  EXPECT_EQ(settings::proxy_setting(with(0, "", "", true)), download::ProxySetting(ProxySystem{}));
  EXPECT_EQ(settings::proxy_setting(with(1, "", "")), download::ProxySetting(ProxySystem{}));
  // The script has not been fetched yet.
  settings::Settings script = with(2, "", "");
  script.proxy_script = "http://127.0.0.1:9/never-fetched.pac";
  EXPECT_EQ(settings::proxy_setting(script), download::ProxySetting(ProxySystem{}));
  EXPECT_EQ(settings::proxy_setting(with(3, "  ", "8080")), download::ProxySetting(ProxyNone{}));
  settings::Settings manual = with(3, " 10.0.0.5 ", "8080");
  manual.proxy_http = true;
  manual.proxy_user = "u";
  manual.proxy_pass = "p";
  EXPECT_EQ(settings::proxy_setting(manual),
            download::ProxySetting(ProxyManual{.url = "http://10.0.0.5:8080", .login = download::ProxyLogin{"u", "p"},
                                               .http = true, .https = false}));
  EXPECT_EQ(std::get<ProxyManual>(settings::proxy_setting(with(3, "socks5://10.0.0.5", "1080"))).url,
            "socks5://10.0.0.5:1080");

  // A hand-off with both a proxy and a script uses the proxy, only while the browser's proxy is taken.
  ipc::LaunchRequest handoff;
  handoff.proxy = "http://127.0.0.1:3128";
  handoff.proxy_pac = "function FindProxyForURL(u, h) { return 'DIRECT'; }";
  EXPECT_EQ(settings::proxy_for_request(with(0, "", "", true), handoff),
            download::ProxySetting(ProxyManual{.url = "http://127.0.0.1:3128", .login = std::nullopt, .http = true, .https = true}));
  EXPECT_EQ(settings::proxy_for_request(with(0, "", ""), handoff), download::ProxySetting(ProxyNone{}));
  handoff.proxy.reset();
  EXPECT_EQ(settings::proxy_for_request(with(0, "", "", true), handoff),
            download::ProxySetting(download::ProxyPac{.script = *handoff.proxy_pac}));

  // The login the browser's proxy carries goes apart from its address.
  handoff.proxy = "http://alice:p%40ss%3Aw@127.0.0.1:3128";
  EXPECT_EQ(settings::proxy_for_request(with(0, "", "", true), handoff),
            download::ProxySetting(ProxyManual{.url = "http://127.0.0.1:3128",
                                               .login = download::ProxyLogin{.user = "alice", .password = "p@ss:w"},
                                               .http = true,
                                               .https = true}));
  handoff.proxy = "socks5://bob@[::1]:1080";
  EXPECT_EQ(settings::proxy_for_request(with(0, "", "", true), handoff),
            download::ProxySetting(ProxyManual{.url = "socks5://[::1]:1080",
                                               .login = download::ProxyLogin{.user = "bob", .password = ""},
                                               .http = true,
                                               .https = true}));
}

}  // namespace
