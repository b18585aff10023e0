// The request settings of one download: the headers, body and options built from the settings,
// the caller's login and the hand-off, and what of them reaches a real server.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>
#include <tuple>

#include "app/intake/request_setup.h"
#include "app/tests/test_env.h"
#include "core/runtime.h"
#include "feeds/proxy_script/script_fetch.h"
#include "testing/nginx.h"

namespace request_setup_test {

using settings::Login;

url::Url u(std::string_view text) { return url::Url::parse(text).value(); }

std::string header(const http::HeaderList& headers, std::string_view name) {
  const auto value = http::header_value(headers, name);
  return value ? std::string(*value) : std::string("-");
}

settings::Settings base_settings() {
  settings::Settings s;
  s.site_logins = {{.site = "https://files.example.org/priv", .user = "site", .password = "pw"},
                   {.site = "*.deep.example", .user = "deep", .password = "d"}};
  return s;
}

app::RequestSetup setup_for(const settings::Settings& s, std::string_view address, std::optional<Login> login = {},
                            const ipc::LaunchRequest& handoff = {}) {
  return app::request_setup(app::RequestContext{.settings = &s}, u(address), login, handoff);
}

TEST(RequestSetup, LoginsByPrecedence) {
  const auto s = base_settings();
  const std::string basic_site = app::basic_authorization({"site", "pw"});
  const std::tuple<const char*, const char*, std::optional<Login>, std::string> cases[] = {
      {"caller's login wins over the site login", "https://files.example.org/priv/a.zip", Login{"me", "x"},
       app::basic_authorization({"me", "x"})},
      {"site login on a whole path segment", "https://files.example.org/priv/a.zip", {}, basic_site},
      {"site login on the very path", "https://files.example.org/priv", {}, basic_site},
      {"no site login on a longer segment", "https://files.example.org/private-x/a.zip", {}, "-"},
      {"site login by domain pattern", "http://a.deep.example/f", {}, app::basic_authorization({"deep", "d"})},
      {"no login elsewhere", "https://other.example.org/priv/a.zip", {}, "-"},
      {"site login wins over an ftp address login", "ftp://u:p@files.example.org/priv/x", {}, basic_site},
      {"ftp address login, percent-decoded", "ftp://us%40er:p%3Ass@ftp.example/x", {},
       app::basic_authorization({"us@er", "p:ss"})},
      {"ftp address with a user and no password", "ftp://user@ftp.example/x", {}, "-"},
      {"http address login stays in the address", "http://user:pw@web.example/x", {}, "-"},
  };
  for (const auto& [name, address, login, want] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(header(setup_for(s, address, login).headers, "Authorization"), want);
  }
  EXPECT_EQ(app::basic_authorization({"Aladdin", "open sesame"}), "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
}

TEST(RequestSetup, ReferrerPolicy) {
  const std::tuple<const char*, const char*, const char*, std::optional<std::string>> cases[] = {
      {"same origin: full, without credentials and fragment", "https://u:p@a.example/page/x?q=1#frag",
       "https://a.example/file", "https://a.example/page/x?q=1"},
      {"same origin with a port", "http://a.example:8080/p", "http://a.example:8080/f", "http://a.example:8080/p"},
      {"other host: origin and slash", "https://a.example/page?q=1", "https://b.example/file", "https://a.example/"},
      {"other port: origin with its port", "http://a.example:81/page", "http://a.example/f", "http://a.example:81/"},
      {"https page, http download: none", "https://a.example/page", "http://a.example/file", std::nullopt},
      {"http page, https download: origin", "http://a.example/page", "https://a.example/file", "http://a.example/"},
      {"extension page: none", "chrome-extension://abcdef/page.html", "https://a.example/f", std::nullopt},
      {"not an address: none", "page.html", "https://a.example/f", std::nullopt},
  };
  for (const auto& [name, referrer, address, want] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(app::referrer_for(referrer, u(address)), want);
  }
}

TEST(RequestSetup, HandOffHeadersBodyAndAgent) {
  auto s = base_settings();
  ipc::LaunchRequest h;
  h.referer = "https://a.example/page";
  h.cookies = "sid=1\r\nX-Injected: yes";
  h.user_agent = "Browser/2";
  auto r = setup_for(s, "https://a.example/f", {}, h);
  EXPECT_EQ(header(r.headers, "Cookie"), "-");
  EXPECT_EQ(header(r.headers, "Referer"), "https://a.example/page");
  EXPECT_EQ(r.options.user_agent, "Browser/2");

  h = {};
  h.post_type = "application/x-www-form-urlencoded";
  r = setup_for(s, "https://a.example/f", {}, h);
  EXPECT_EQ(r.options.post_body, nullptr);
  EXPECT_EQ(header(r.headers, "Content-Type"), "-");

  h = {};
  h.post = "a=1&b=2";
  r = setup_for(s, "https://a.example/f", {}, h);
  ASSERT_NE(r.options.post_body, nullptr);
  EXPECT_EQ(*r.options.post_body, "a=1&b=2");
  EXPECT_EQ(header(r.headers, "Content-Type"), "-");

  h.post_type = "text/plain";
  h.cookies = "a=b";
  h.referer = "https://a.example/p";
  r = setup_for(s, "https://files.example.org/priv/f", {}, h);
  std::vector<std::string> names;
  for (const auto& one : r.headers) names.push_back(one.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Authorization", "Referer", "Cookie", "Content-Type"}));

  s.user_agent = "   ";
  EXPECT_EQ(setup_for(s, "https://a.example/f").options.user_agent, download::default_options().user_agent);
  s.user_agent = "  Mine/1 ";
  EXPECT_EQ(setup_for(s, "https://a.example/f").options.user_agent, "Mine/1");
  h = {};
  h.user_agent = "";
  EXPECT_EQ(setup_for(s, "https://a.example/f", {}, h).options.user_agent, "");
}

TEST(RequestSetup, ConnectionsProxyAndFlags) {
  settings::Settings s;
  s.max_connections = 50;
  s.conn_exceptions = {{.server = "slow.example", .count = 0}, {.server = "*.many.example", .count = 100}};
  EXPECT_EQ(setup_for(s, "http://a.example/f").options.connections, 32U);
  EXPECT_EQ(setup_for(s, "http://slow.example/f").options.connections, 1U);
  EXPECT_EQ(setup_for(s, "http://x.many.example/f").options.connections, 32U);
  s.many_connections = true;
  EXPECT_EQ(setup_for(s, "http://x.many.example/f").options.connections, 100U);

  ipc::LaunchRequest h;
  h.proxy = "http://127.0.0.1:3128";
  s.proxy_mode = 3;
  s.proxy_host = "socks5://proxy.example";
  s.proxy_port = " 1080 ";
  s.proxy_user = "pu";
  s.proxy_pass = "pp";
  s.proxy_http = true;
  EXPECT_EQ(setup_for(s, "http://a.example/f", {}, h).options.proxy,
            (download::ProxySetting{download::ProxyManual{.url = "http://127.0.0.1:3128", .http = true, .https = true}}));
  EXPECT_EQ(setup_for(s, "http://a.example/f").options.proxy,
            (download::ProxySetting{download::ProxyManual{.url = "socks5://proxy.example:1080",
                                                          .login = download::ProxyLogin{"pu", "pp"},
                                                          .http = true,
                                                          .https = false}}));
  s.proxy_from_browser = false;
  EXPECT_EQ(std::get<download::ProxyManual>(setup_for(s, "http://a.example/f", {}, h).options.proxy).url,
            "socks5://proxy.example:1080");
  s.proxy_host = "  ";
  EXPECT_EQ(setup_for(s, "http://a.example/f").options.proxy, download::ProxySetting{download::ProxyNone{}});
  s.proxy_from_browser = true;
  EXPECT_EQ(setup_for(s, "http://a.example/f").options.proxy, download::ProxySetting{download::ProxySystem{}});
  s.proxy_mode = 2;
  s.proxy_script = " http://wpad.example/proxy.pac ";
  EXPECT_EQ(setup_for(s, "http://a.example/f").options.proxy, download::ProxySetting{download::ProxySystem{}});
  settings::remember_proxy_script("http://wpad.example/proxy.pac", "function FindProxyForURL(){return 'DIRECT';}");
  EXPECT_TRUE(std::holds_alternative<download::ProxyPac>(setup_for(s, "http://a.example/f").options.proxy));
  // The fetch keys its cache by the address with Unicode white space cut off; the lookup uses the
  // same key, so no-break and ideographic spaces around the address still find the script.
  s.proxy_script = "\u00a0\u3000http://wpad.example/other.pac\u2003";
  settings::remember_proxy_script(pacfetch::script_address(s.proxy_script), "function FindProxyForURL(){return 'DIRECT';}");
  EXPECT_EQ(pacfetch::script_address(s.proxy_script), "http://wpad.example/other.pac");
  EXPECT_TRUE(std::holds_alternative<download::ProxyPac>(setup_for(s, "http://a.example/f").options.proxy));
  // The process's cache of scripts is left as this test found it: a run after this one (a repeat)
  // again finds no script for the first address.
  for (const char* address : {"http://wpad.example/proxy.pac", "http://wpad.example/other.pac"}) {
    settings::forget_proxy_script(address);
  }

  s.dns_mode = 3;
  s.dns_provider = "cloudflare";
  EXPECT_EQ(setup_for(s, "http://a.example/f").options.dns.kind, dns::DnsConfig::Kind::Https);
  s.dns_provider = "custom";
  s.dns_doh_url = "http://not-https.example/q";
  EXPECT_EQ(setup_for(s, "http://a.example/f").options.dns.kind, dns::DnsConfig::Kind::System);
  s.dns_mode = 1;
  s.dns_servers = "127.0.0.1, [::1]:5353";
  const auto plain = setup_for(s, "http://a.example/f").options.dns;
  EXPECT_EQ(plain.kind, dns::DnsConfig::Kind::Plain);
  EXPECT_EQ(plain.servers.size(), 2U);

  s.ignore_mtime = true;
  s.set_creation_date = true;
  s.ftp_passive = false;
  const auto o = setup_for(s, "ftp://a.example/f").options;
  EXPECT_TRUE(o.ignore_last_modified);
  EXPECT_TRUE(o.keep_server_time);
  EXPECT_FALSE(o.ftp_passive);
}

// ---- what reaches nginx -----------------------------------------------------------------------

std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// nginx writes a request's log line when the request ends; wait for the line of `uri`.
std::vector<std::string> log_lines_for(const std::filesystem::path& log, std::string_view uri) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    std::vector<std::string> hits;
    std::istringstream lines(slurp(log));
    for (std::string line; std::getline(lines, line);)
      if (line.starts_with(std::string(uri) + "|")) hits.push_back(line);
    if (!hits.empty() || std::chrono::steady_clock::now() > end) return hits;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::string logged_fields() {
  return "$uri|$request_method|$http_authorization|$http_referer|$http_cookie|$http_content_type|"
         "$content_length|$http_user_agent";
}

fixture::NginxServer logging_nginx(const std::filesystem::path& log, std::string server_extra = {}) {
  std::ofstream{log};
  return fixture::NginxServer(fixture::NginxServer::Options{
      .server_extra = "access_log " + log.string() + " fields;\n" + server_extra,
      .http_extra = "log_format fields '" + logged_fields() + "';"});
}

TEST(RequestSetup, HeadersReachTheServer) {
  const auto folder = zdtest::root() / "request-headers";
  std::filesystem::create_directories(folder / "out");
  const auto log = folder / "access.log";
  // Over plain HTTP a login goes out only once the server asks for it: these two places ask.
  std::ofstream(folder / "me.users") << "me:{PLAIN}secret\n";
  std::ofstream(folder / "site.users") << "site:{PLAIN}pw\n";
  auto nginx = logging_nginx(log, "location = /post.bin { return 200 'posted'; }\n"
                                  "location = /login.bin { auth_basic \"zd\"; auth_basic_user_file " +
                                      (folder / "me.users").string() + "; }\n"
                                  "location /priv/ { auth_basic \"zd\"; auth_basic_user_file " +
                                      (folder / "site.users").string() + "; }");
  for (const char* name : {"plain.bin", "site.bin", "ref.bin", "cookie.bin", "agent.bin", "login.bin"})
    std::ofstream(nginx.root() / name) << "0123456789";
  std::filesystem::create_directories(nginx.root() / "priv");
  std::ofstream(nginx.root() / "priv" / "s.bin") << "0123456789";
  std::filesystem::create_directories(nginx.root() / "private-x");
  std::ofstream(nginx.root() / "private-x" / "s.bin") << "0123456789";

  settings::Settings s;
  s.user_agent = "ZaroTest/1";
  s.site_logins = {{.site = "127.0.0.1/priv", .user = "site", .password = "pw"}};
  struct Case {
    const char* name;
    std::string path;
    std::optional<Login> login;
    ipc::LaunchRequest handoff;
    std::string want;  // method|authorization|referer|cookie|content type|length|agent
  };
  ipc::LaunchRequest same_origin;
  same_origin.referer = nginx.url("/page.html#part");
  ipc::LaunchRequest other_origin;
  other_origin.referer = "http://localhost:1/some/page?x=1";
  ipc::LaunchRequest from_https;
  from_https.referer = "https://127.0.0.1/page";
  ipc::LaunchRequest cookies;
  cookies.cookies = "sid=abc; theme=dark";
  cookies.user_agent = "Browser/9";
  ipc::LaunchRequest bad_cookie;
  bad_cookie.cookies = "sid=abc\nX-Evil: 1";
  bad_cookie.referer = nginx.url("/page");
  ipc::LaunchRequest post;
  post.post = "q=zaro&n=1";
  post.post_type = "application/x-www-form-urlencoded";
  const Case cases[] = {
      {"settings' user agent alone", "/plain.bin", {}, {}, "GET|-|-|-|-|-|ZaroTest/1"},
      {"caller's login", "/login.bin", Login{"me", "secret"}, {}, "GET|" + app::basic_authorization({"me", "secret"}) + "|-|-|-|-|ZaroTest/1"},
      {"site login on its folder", "/priv/s.bin", {}, {}, "GET|" + app::basic_authorization({"site", "pw"}) + "|-|-|-|-|ZaroTest/1"},
      {"no site login on a longer segment", "/private-x/s.bin", {}, {}, "GET|-|-|-|-|-|ZaroTest/1"},
      {"same-origin referrer in full, no fragment", "/ref.bin", {}, same_origin,
       "GET|-|" + nginx.url("/page.html") + "|-|-|-|ZaroTest/1"},
      {"cross-origin referrer as its origin", "/ref.bin", {}, other_origin, "GET|-|http://localhost:1/|-|-|-|ZaroTest/1"},
      {"https page to an http download: no referrer", "/ref.bin", {}, from_https, "GET|-|-|-|-|-|ZaroTest/1"},
      {"browser cookies and agent", "/cookie.bin", {}, cookies, "GET|-|-|sid=abc; theme=dark|-|-|Browser/9"},
      {"cookie with a line break dropped, referrer kept", "/cookie.bin", {}, bad_cookie,
       "GET|-|" + nginx.url("/page") + "|-|-|-|ZaroTest/1"},
      {"POST with its type", "/post.bin", {}, post, "POST|-|-|-|application/x-www-form-urlencoded|10|ZaroTest/1"},
  };
  rt::Runtime runtime;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::resize_file(log, 0);
    auto setup = app::request_setup(app::RequestContext{.settings = &s}, u(nginx.url(c.path)), c.login, c.handoff);
    setup.options.connections = 1;
    download::DownloadRequest request{.target = download::TargetFolder{folder / "out"},
                                      .headers = setup.headers,
                                      .address = u(nginx.url(c.path))};
    auto handle = download::start(runtime, std::move(request), setup.options);
    const auto outcome = download::join_blocking(handle);
    ASSERT_TRUE(outcome.has_value()) << download::display_error(outcome.error());
    std::filesystem::remove(*outcome);
    const auto lines = log_lines_for(log, c.path);
    ASSERT_FALSE(lines.empty()) << slurp(log);
    // A login is answered to the server's question: the first request went without it.
    const bool login = c.want.starts_with("GET|Basic ");
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (login && i == 0)
        EXPECT_EQ(lines[i], c.path + "|GET|-|-|-|-|-|ZaroTest/1") << "a password sent before the server asked";
      else
        EXPECT_EQ(lines[i], c.path + "|" + c.want);
    }
    if (login) EXPECT_GE(lines.size(), 2U) << slurp(log);
  }
}

TEST(RequestSetup, LoginAndCookiesStayWithTheirServer) {
  const auto folder = zdtest::root() / "request-redirect";
  std::filesystem::create_directories(folder / "out");
  const auto log_a = folder / "a.log";
  const auto log_b = folder / "b.log";
  auto other = logging_nginx(log_b);
  std::ofstream(other.root() / "there.bin") << "0123456789";
  // The files ask for a login: over plain HTTP it goes out only once the server asks.
  std::ofstream(folder / "site.users") << "site:{PLAIN}pw\n";
  const std::string asks = "{ auth_basic \"zd\"; auth_basic_user_file " + (folder / "site.users").string() + "; }";
  auto nginx = logging_nginx(log_a, "location = /to-port { return 302 " + other.url("/there.bin") +
                                        "; }\nlocation = /to-host { return 302 http://localhost:$server_port/here.bin; }"
                                        "\nlocation = /same { return 302 /kept.bin; }\nlocation = /kept.bin " + asks);
  std::ofstream(nginx.root() / "here.bin") << "0123456789";
  std::ofstream(nginx.root() / "kept.bin") << "0123456789";

  settings::Settings s;
  s.user_agent = "ZaroTest/1";
  s.site_logins = {{.site = "127.0.0.1", .user = "site", .password = "pw"}};
  ipc::LaunchRequest h;
  h.cookies = "sid=abc";
  const std::string auth = app::basic_authorization({"site", "pw"});
  const std::tuple<const char*, const char*, std::filesystem::path, std::string> cases[] = {
      {"same server keeps them", "/same", log_a, "/kept.bin|GET|" + auth + "|-|sid=abc|-|-|ZaroTest/1"},
      {"another port drops them", "/to-port", log_b, "/there.bin|GET|-|-|-|-|-|ZaroTest/1"},
      {"another host drops them", "/to-host", log_a, "/here.bin|GET|-|-|-|-|-|ZaroTest/1"},
  };
  rt::Runtime runtime;
  for (const auto& [name, path, log, want] : cases) {
    SCOPED_TRACE(name);
    std::filesystem::resize_file(log_a, 0);
    std::filesystem::resize_file(log_b, 0);
    auto setup = app::request_setup(app::RequestContext{.settings = &s}, u(nginx.url(path)), {}, h);
    setup.options.connections = 1;
    ASSERT_EQ(header(setup.headers, "Authorization"), auth);
    download::DownloadRequest request{.target = download::TargetFolder{folder / "out"},
                                      .headers = setup.headers,
                                      .address = u(nginx.url(path))};
    const auto outcome = download::join_blocking(download::start(runtime, std::move(request), setup.options));
    ASSERT_TRUE(outcome.has_value()) << download::display_error(outcome.error());
    std::filesystem::remove(*outcome);
    const std::string target = want.substr(0, want.find('|'));
    const auto lines = log_lines_for(log, target);
    ASSERT_FALSE(lines.empty()) << slurp(log);
    // A login is answered to the server's question: the first request went without it.
    const bool login = want.find("|Basic ") != std::string::npos;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (login && i == 0)
        EXPECT_EQ(lines[i], target + "|GET|-|-|sid=abc|-|-|ZaroTest/1") << "a password sent before the server asked";
      else
        EXPECT_EQ(lines[i], want);
    }
    if (login) EXPECT_GE(lines.size(), 2U) << slurp(log);
  }
}

}  // namespace request_setup_test
