/*
 * Checks the download client from its single decisions up to whole requests against local servers.
 * The early tests feed tables of cases to the redirect, proxy and set-up functions; the later ones
 * build a client and pass it to fetch, which sends one request, follows its redirects and reads
 * the body to the end. The redirect set and the server record are handed to a client as shared
 * pointers, so a test can read afterwards what the requests wrote into them. Several tests depend
 * on the order of their requests, because a connection or a name answer left by one is taken up by
 * the next.
 */
#include "engine/http/download_client.h"

#include "core/runtime.h"
#include "engine/http/internal/shared_clients.h"
#include "engine/http/send_request.h"
#include "engine/transfer/failure_meaning.h"
#include "engine/net/system_proxy.h"
#include "engine/tests/test_values.h"
#include "engine/http/tls.h"
#include "engine/tests/fake_env.h"
#include "engine/tests/answer_body.h"
#include "engine/tests/dns_test_support.h"
#include "testing/fixture_server.h"
#include "testing/nginx.h"
#include "testing/pattern.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <tuple>

namespace {

using download::DownloadError;
using download::RedirectStep;

using engine_test::u;

// The addresses come from the ranges reserved for documentation, so the test machine is not
// expected to own them. Requests made with this adapter therefore have to be exempt from it, as
// loopback is, or be refused before a connection is tried.
net::AdapterChoice client_adapter(bool v4, bool v6) {
  net::ResolvedAdapter a{.label = "eth9", .name = "eth9", .index = 9};
  if (v4) a.ipv4 = asio::ip::make_address_v4("192.0.2.7");
  if (v6) a.ipv6 = asio::ip::make_address_v6("2001:db8::7");
  return net::AdapterChoice::resolved(a);
}

// Makes n distinct addresses, /0 to /n-1, to stand for the addresses a download has already
// visited; the redirect limit is counted on the length of this list.
std::vector<url::Url> chain(int n) {
  std::vector<url::Url> out;
  for (int i = 0; i < n; ++i) out.push_back(u("http://a.test/" + std::to_string(i)));
  return out;
}

TEST(RedirectRules, WithBodyTracksAddressesAskedWithGet) {
  download::RedirectSet set;
  const auto a = u("http://a.test/a"), b = u("http://a.test/b"), c = u("http://a.test/c"), q = u("http://a.test/q");
  const std::vector<url::Url> first{a};
  // A 302 turns the request with a body into a GET, so its target b goes into the set.
  EXPECT_EQ(download::redirect_with_body(set, first, 302, b), RedirectStep::Follow);
  EXPECT_TRUE(download::redirect_set_contains(set, b));
  const std::vector<url::Url> second{a, b};
  // A 307 keeps the method. The last visited address, b, is in the set and so was asked with GET,
  // which puts c in the set as well.
  EXPECT_EQ(download::redirect_with_body(set, second, 307, c), RedirectStep::Follow);
  EXPECT_TRUE(download::redirect_set_contains(set, c));
  set.insert(q);
  const std::vector<url::Url> other{u("http://a.test/x")};
  // Here the 307 comes from an address outside the set, so the body is sent again to q. The entry
  // placed by hand above is stale and has to go, or q would be taken for an address asked with
  // GET.
  EXPECT_EQ(download::redirect_with_body(set, other, 307, q), RedirectStep::Follow);
  EXPECT_FALSE(download::redirect_set_contains(set, q));
  // The visited list includes the first address: 20 entries mean 19 redirects so far and allow one
  // more, while 21 entries mean that 20 redirects have been used up.
  EXPECT_EQ(download::redirect_with_body(set, chain(20), 307, q), RedirectStep::Follow);
  EXPECT_EQ(download::redirect_with_body(set, chain(21), 307, q), RedirectStep::TooMany);
}

// Return hands the redirect back to the caller instead of following it. It takes a move between
// two different Drive hosts on the same port: drive.google.com to docs.google.com is still
// followed when the port changes to 8443, and so is a hop within one host or from a host outside
// Drive.
TEST(RedirectRules, WithoutBodyReturnsHopsBetweenDriveHosts) {
  const std::tuple<const char*, std::vector<url::Url>, std::string, RedirectStep> cases[] = {
      {"drive to content host", {u("https://drive.google.com/uc?id=x")}, "https://drive.usercontent.google.com/d",
       RedirectStep::Return},
      {"ports differ", {u("https://drive.google.com/a")}, "https://docs.google.com:8443/b", RedirectStep::Follow},
      {"same Drive host", {u("https://drive.google.com/a")}, "https://drive.google.com/b", RedirectStep::Follow},
      {"not Drive", {u("https://example.com/a")}, "https://drive.google.com/b", RedirectStep::Follow},
      {"20 visited", chain(20), "http://a.test/next", RedirectStep::Follow},
      {"21 visited", chain(21), "http://a.test/next", RedirectStep::TooMany},
  };
  for (const auto& [name, visited, next, want] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(download::redirect_without_body(visited, u(next)), want);
  }
}

// The second argument tells whether the redirecting server is on this computer. Such a server was
// reached outside the adapter, so it may send the download to another local address but not out to
// the network.
TEST(RedirectRules, ThroughAdapter) {
  const auto eth = client_adapter(true, false);
  EXPECT_TRUE(download::redirect_through_adapter(eth, false, u("http://example.com/")));
  EXPECT_TRUE(download::redirect_through_adapter(eth, true, u("http://localhost:8080/")));
  const auto unbound = download::redirect_through_adapter(eth, true, u("http://example.com/"));
  ASSERT_FALSE(unbound);
  EXPECT_EQ(net::display_adapter_error(unbound.error()),
            "a server on this computer sent the download elsewhere, which would not go through eth9");
  // An IPv6 literal shows its family without a lookup, so an adapter with IPv4 alone can refuse it
  // right here.
  const auto family = download::redirect_through_adapter(eth, false, u("http://[2001:db8::1]/"));
  ASSERT_FALSE(family);
  EXPECT_TRUE(std::holds_alternative<net::AdapterError::Family>(family.error().value));
}

TEST(ProxyChoice, Cases) {
  const download::ProxySources sources{
      .system = [](const url::Url& a) -> std::optional<std::string> {
        if (a.host() == "direct.test") return std::nullopt;
        return "http://10.0.0.1:3128";
      },
      .script = [](const std::string& script,
                   const url::Url&) -> std::expected<std::vector<download::ScriptEntry>, pac::ScriptError> {
        if (script == "throws") {
          return std::unexpected(pac::ScriptError{pac::ScriptError::Kind::Threw, "ReferenceError: x is not defined"});
        }
        // Neither scheme can be used as a proxy, so the whole list is passed over and the choice
        // falls back to the system with a failure text.
        if (script == "unusable") return std::vector<download::ScriptEntry>{{"ftp://x"}, {"gopher://y"}};
        if (script == "direct") return std::vector<download::ScriptEntry>{{std::nullopt}, {"http://p:1"}};
        return std::vector<download::ScriptEntry>{{"ftp://x"}, {"socks5://127.0.0.1"}};
      }};
  using Kind = download::ProxyPlan::Kind;
  // The defaulted members let a row leave out what it does not expect: no local proxy and no
  // script failure.
  struct Case {
    const char* name;
    download::ProxySetting setting;
    std::string address;
    net::AdapterChoice adapter{};
    Kind kind;
    bool proxied;
    bool local = false;
    std::string script_failure{};
  };
  // The kind and the proxied flag are separate results. A manual proxy for http alone still gives
  // a Fixed plan for an https address, just not a proxied one. With an adapter the system's proxy
  // is settled at once as Fixed instead of being left as System. A loopback proxy counts as local
  // here when it serves both http and https; with one flag, a redirect to the other scheme would
  // go around it.
  const Case cases[] = {
      {"none", download::ProxyNone{}, "http://a.test/", {}, Kind::Direct, false},
      {"system, no adapter", download::ProxySystem{}, "http://a.test/", {}, Kind::System, true},
      {"system, goes direct", download::ProxySystem{}, "http://direct.test/", {}, Kind::System, false},
      {"system with adapter", download::ProxySystem{}, "http://a.test/", client_adapter(true, false), Kind::Fixed, true},
      {"manual http only, https address", download::ProxyManual{.url = "http://p:8080", .http = true},
       "https://a.test/", {}, Kind::Fixed, false},
      {"manual neither flag", download::ProxyManual{.url = "http://p:8080"}, "http://a.test/", {}, Kind::Direct, false},
      {"manual both, on this computer", download::ProxyManual{.url = "http://127.0.0.1:8080", .http = true, .https = true},
       "http://a.test/", client_adapter(true, false), Kind::Fixed, true, true},
      {"manual one flag, on this computer", download::ProxyManual{.url = "http://127.0.0.1:8080", .http = true},
       "http://a.test/", client_adapter(true, false), Kind::Fixed, true, false},
      {"script throws", download::ProxyPac{"throws"}, "http://a.test/", {}, Kind::System, true, false,
       "ReferenceError: x is not defined"},
      {"script unusable", download::ProxyPac{"unusable"}, "http://a.test/", {}, Kind::System, true, false,
       "the script named no usable proxy"},
      {"script direct first", download::ProxyPac{"direct"}, "http://a.test/", {}, Kind::Direct, false},
      {"script proxy", download::ProxyPac{"proxy"}, "http://a.test/", client_adapter(true, false), Kind::Fixed, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = download::choose_proxy(c.setting, c.adapter, u(c.address), sources);
    ASSERT_TRUE(got.has_value()) << download::display_error(got.error());
    EXPECT_EQ(got->plan.kind, c.kind);
    EXPECT_EQ(got->proxied, c.proxied);
    EXPECT_EQ(got->proxy_local, c.local);
    // A missing failure is compared as empty text, so rows that name no failure also check that
    // none is reported.
    EXPECT_EQ(got->script_failure ? pac::script_error_text(*got->script_failure) : "", c.script_failure);
  }
  // The adapter has both families, which leaves IPv4 in use, so a proxy given as an IPv6 literal
  // can't be reached through it. That ends the choice with an error and not with a direct
  // connection.
  const auto family = download::choose_proxy(download::ProxyManual{.url = "http://[2001:db8::5]:3128", .https = true},
                                             client_adapter(true, true), u("https://a.test/"), sources);
  ASSERT_FALSE(family);
  EXPECT_TRUE(family.error().is<DownloadError::Adapter>());
  // A manual proxy with an unusable scheme is an error too, whereas a script entry of that kind is
  // merely skipped.
  const auto unreadable = download::choose_proxy(download::ProxyManual{.url = "gopher://p", .http = true}, {},
                                                 u("http://a.test/"), sources);
  ASSERT_FALSE(unreadable);
  EXPECT_TRUE(unreadable.error().is<DownloadError::Http>());
}

TEST(SystemProxy, EnvironmentRules) {
  using Env = engine_test::EnvVars;
  struct Case {
    const char* name;
    Env env;
    std::string address;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {"upper case only", {{"HTTP_PROXY", "http://up:1"}}, "http://a.test/", "http://up:1"},
      {"lower case first", {{"HTTP_PROXY", "http://up:1"}, {"http_proxy", "http://low:2"}}, "http://a.test/",
       "http://low:2"},
      {"https has its own", {{"http_proxy", "http://h:1"}, {"https_proxy", "socks5://s:2"}}, "https://a.test/",
       "socks5://s:2"},
      {"all_proxy fallback, scheme added", {{"ALL_PROXY", "10.0.0.1:3128"}}, "https://a.test/", "http://10.0.0.1:3128"},
      {"empty counts as unset", {{"http_proxy", " "}}, "http://a.test/", std::nullopt},
      {"no_proxy domain", {{"all_proxy", "http://p:1"}, {"no_proxy", "x.test, .example.com"}},
       "http://dl.example.com/", std::nullopt},
      {"no_proxy domain itself", {{"all_proxy", "http://p:1"}, {"NO_PROXY", "example.com"}}, "http://example.com/",
       std::nullopt},
      {"no_proxy suffix is not a domain", {{"all_proxy", "http://p:1"}, {"no_proxy", "ample.com"}},
       "http://example.com/", "http://p:1"},
      {"no_proxy network", {{"all_proxy", "http://p:1"}, {"no_proxy", "10.0.0.0/8"}}, "http://10.1.2.3/", std::nullopt},
      {"no_proxy star", {{"all_proxy", "http://p:1"}, {"no_proxy", "*"}}, "http://a.test/", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The variables are passed in as a lookup, so the cases need no change to the environment of
    // the test process.
    const net::EnvLookup env = engine_test::env_of(c.env);
    EXPECT_EQ(net::system_proxy_from(u(c.address), env), c.want);
  }
}

TEST(ProxyAddress, ReadAgainWithHttp) {
  EXPECT_EQ(download::read_proxy_address("192.0.2.1:8080")->href(), "http://192.0.2.1:8080/");
  // No port is given, so the default of the SOCKS scheme is used.
  EXPECT_EQ(download::read_proxy_address("socks5://proxy.test")->port_or_default(), 1080);
  EXPECT_FALSE(download::read_proxy_address("ftp://proxy.test"));
  EXPECT_FALSE(download::read_proxy_address(""));
}

TEST(ClientSettings, IdleConnectionsAndRequests) {
  // The number asked for is held between 1 and 128: 0 becomes 1, 8 stays as it is and 500 becomes
  // 128.
  EXPECT_EQ(download::idle_connections_per_host(0), 1u);
  EXPECT_EQ(download::idle_connections_per_host(8), 8u);
  EXPECT_EQ(download::idle_connections_per_host(500), 128u);

  rt::Runtime runtime;
  auto client = download::build_standalone_client(runtime, download::default_options(), u("http://a.test/"));
  ASSERT_TRUE(client);
  // Taken after one client has been built, so that the set-up it may have caused is already
  // counted; building the https client must leave the number as it is.
  const auto setups = tls::platform_verifier_setups();
  ASSERT_TRUE(download::build_standalone_client(runtime, download::default_options(), u("https://a.test/")));
  EXPECT_EQ(tls::platform_verifier_setups(), setups);  // the trust store is looked at once
  const auto drive = u("https://drive.google.com/uc?id=x");
  // Builds the request without sending it and reads its User-Agent header. The text "(client
  // default)" stands for a request that carries no such header of its own, leaving the agent to
  // the client's setting.
  auto agent_of = [&](std::string_view ua, http::HeaderList headers) {
    const auto r = download::build_request(**client, drive, nullptr, headers, ua);
    const auto v = http::header_value(r.headers, "user-agent");
    return v ? std::string(*v) : std::string("(client default)");
  };
  EXPECT_NE(agent_of(download::kDefaultUserAgent, {}).find("Chrome/140"), std::string::npos);
  // Same length as the default agent with just the last character changed: the browser agent for
  // Drive is put in for the exact default and not for one that resembles it.
  std::string almost = download::kDefaultUserAgent;
  almost.back() = 'X';
  EXPECT_EQ(agent_of(almost, {}), "(client default)");
  // A User-Agent header given by the caller wins over the replacement for Drive.
  EXPECT_EQ(agent_of(download::kDefaultUserAgent, {{"User-Agent", "mine"}}), "mine");
  const auto body = std::make_shared<const std::string>("x=1");
  // Compares the pointers, so the request has to share the caller's body and not hold a copy of
  // it.
  EXPECT_EQ(download::build_request(**client, drive, body, {}, almost).body, body);
}

TEST(ClientBuild, Failures) {
  rt::Runtime runtime;
  // Gives the default options with one change applied, so each row shows just the setting that
  // makes the build fail.
  auto with = [](auto change) {
    auto o = download::default_options();
    change(o);
    return o;
  };
  // These settings are turned down while the client is being built, before a request is made, so
  // no server is needed. The IPv6 literal fails although the adapter has an IPv6 address, since
  // IPv4 is the family in use when both are there.
  const std::tuple<const char*, std::string, download::DownloadOptions, std::string> cases[] = {
      {"adapter not connected", "http://a.test/",
       with([](auto& o) { o.adapter = net::AdapterChoice::name_only("wlan7"); }),
       "the network adapter wlan7 is not connected"},
      {"IPv6 literal through a dual adapter", "http://[2001:db8::1]/", with([](auto& o) { o.adapter = client_adapter(true, true); }),
       "2001:db8::1 can't be reached through eth9: it has no address of that kind (IPv4 or IPv6)"},
      {"user agent with a line feed", "http://a.test/", with([](auto& o) { o.user_agent = "a\nb"; }),
       "network error (the user agent is not a valid header value)"},
  };
  for (const auto& [name, address, options, text] : cases) {
    SCOPED_TRACE(name);
    const auto got = download::build_standalone_client(runtime, options, u(address));
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(download::display_error(got.error()), text);
  }
}

// One request through the client, the body read to its end.
struct Fetched {
  int status = 0;
  // The address that gave the answer, after redirects, and not the one asked for.
  std::string address{};
  std::string body{};
  // False when the answer came over a connection left open by an earlier request.
  bool new_connection = false;
};

download::Result<Fetched> fetch(rt::Runtime& runtime, const download::DownloadClient& client, std::string address,
                                std::shared_ptr<const std::string> body = nullptr, http::HeaderList headers = {}) {
  // The lambda captures by reference and its coroutine uses those captures until it ends. That
  // holds because block_on below finishes the task before the lambda and the parameters go out of
  // scope. The task runs once, so headers and body can be moved into the request.
  auto task = [&]() -> asio::awaitable<download::Result<Fetched>> {
    rt::CancelToken token;
    download::ClientRequest request{.address = u(address), .headers = std::move(headers), .body = std::move(body)};
    auto answer = co_await client.send(std::move(request), token);
    if (!answer) co_return std::unexpected(answer.error());
    Fetched out{.status = answer->status(),
                .address = answer->address().href(),
                .new_connection = answer->response().connection().new_connection};
    // Reading to the end matters beyond the content: an HTTP/1.1 connection can be used again only
    // once the whole body has been taken from it.
    auto body = co_await engine_test::rest_of_body(*answer, token);
    if (!body) co_return std::unexpected(body.error());
    out.body = std::move(*body);
    co_return out;
  };
  // The value() call unwraps the result of block_on; the download's own error stays inside the
  // returned Result for the tests to check.
  return rt::block_on(runtime, task()).value();
}

TEST(ClientNginx, RedirectChainsAndTheLimit) {
  // The chain /c1 to /c4 goes through 301, 302, 303 and 307 and ends at /h30. With
  // absolute_redirect off nginx sends a bare path as the Location, so the client has to resolve it
  // against the current address.
  std::string extra =
      "absolute_redirect off; location = /c1 { return 301 /c2; } location = /c2 { return 302 /c3; } "
      "location = /c3 { return 303 /c4; } location = /c4 { return 307 /h30; } ";
  // Makes /h0 to /h29 each redirect to the next number; /h30 is the file written below. A start at
  // /hN thus takes 30 - N redirects.
  for (int i = 0; i < 30; ++i) extra += "location = /h" + std::to_string(i) + " { return 302 /h" + std::to_string(i + 1) + "; } ";
  fixture::NginxServer nginx({.server_extra = extra});
  fixture::write_pattern_file(nginx.root() / "h30", 1000);
  rt::Runtime runtime;
  auto server = std::make_shared<server::ServerState>();
  auto client = download::build_download_client(runtime, download::default_options(), u(nginx.url("/")),
                                                std::make_shared<download::RedirectSet>(), server);
  ASSERT_TRUE(client);

  const auto mixed = fetch(runtime, **client, nginx.url("/c1"));
  ASSERT_TRUE(mixed) << download::display_error(mixed.error());
  EXPECT_EQ(mixed->status, 200);
  EXPECT_EQ(mixed->address, nginx.url("/h30"));
  EXPECT_TRUE(fixture::matches_pattern(0, mixed->body));
  // The record handed to the client at the build is filled in by the connection that the request
  // opened.
  EXPECT_TRUE(server->snapshot().has_value() && server->snapshot()->round_trip.has_value());

  // From /h10 to /h30 is 20 redirects, the most that are allowed; /h9 below needs 21.
  const auto twenty = fetch(runtime, **client, nginx.url("/h10"));
  ASSERT_TRUE(twenty) << download::display_error(twenty.error());
  EXPECT_EQ(twenty->address, nginx.url("/h30"));

  const auto too_many = fetch(runtime, **client, nginx.url("/h9"));
  ASSERT_FALSE(too_many);
  EXPECT_EQ(download::display_error(too_many.error()), "too many redirects");
  // The action is Fail even at the first request: the same chain would run into the limit again.
  EXPECT_EQ(download::failure_meaning(too_many.error(), download::FailureSite::FirstRequest).action,
            download::FailureAction::Fail);
}

// A server may send a download on only to another web address: a redirect to a local file or an
// FTP server is refused, and the error says so and why (not that the server answered 302).
TEST(ClientNginx, RedirectToAnotherKindOfAddressIsRefused) {
  fixture::NginxServer nginx({.server_extra = "location = /to-file { return 302 \"file:///etc/passwd\"; } "
                                              "location = /to-ftp { return 301 \"ftp://127.0.0.1/x\"; } "});
  rt::Runtime runtime;
  auto client = download::build_download_client(runtime, download::default_options(), u(nginx.url("/")),
                                                std::make_shared<download::RedirectSet>(),
                                                std::make_shared<server::ServerState>());
  ASSERT_TRUE(client);
  // Covers both a 301 and a 302, and both schemes; the scheme is named in the error text, so it is
  // carried along for the comparison.
  for (const auto& [path, scheme] : {std::pair{"/to-file", "file"}, std::pair{"/to-ftp", "ftp"}}) {
    SCOPED_TRACE(path);
    const auto refused = fetch(runtime, **client, nginx.url(path));
    ASSERT_FALSE(refused);
    EXPECT_EQ(download::display_error(refused.error()), std::string("the redirect was refused (it leads to a ") + scheme +
                                                            ": address; only http and https addresses are followed)");
    EXPECT_EQ(download::failure_meaning(refused.error(), download::FailureSite::FirstRequest).action,
              download::FailureAction::Fail);
  }
}

// Downloads whose clients are set up alike send through one transport: the next one takes the
// connection the last one left open, for as long as any of them holds the transport. Clients set
// up otherwise, or with a test hook on their transport, keep their own.
TEST(ClientNginx, ClientsSetUpAlikeShareTheirConnections) {
  fixture::NginxServer nginx;
  fixture::write_pattern_file(nginx.root() / "f", 5000);
  rt::Runtime runtime;
  const auto address = u(nginx.url("/"));
  // Both clients exist before the first request, so they hold one transport from the start and the
  // second finds the connection of the first.
  auto first = download::build_standalone_client(runtime, download::default_options(), address);
  auto second = download::build_standalone_client(runtime, download::default_options(), address);
  auto options = download::default_options();
  options.user_agent = "another agent";
  auto other = download::build_standalone_client(runtime, options, address);
  ASSERT_TRUE(first && second && other);

  // The client pointer is borrowed from the results above, so the steps have to be done before
  // those are reset.
  struct Step {
    const char* name;
    const download::DownloadClient* client;
    bool new_connection;
  };
  // The rows depend on their order. The first opens the connection and leaves it idle, the next
  // two take it, and the last can't because its user agent differs and gives it a transport of its
  // own.
  const Step steps[] = {
      {"first download", first->get(), true},
      {"a second download set up alike", second->get(), false},
      {"the first again", first->get(), false},
      {"a download set up otherwise", other->get(), true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    const auto got = fetch(runtime, *step.client, nginx.url("/f"));
    ASSERT_TRUE(got) << download::display_error(got.error());
    EXPECT_TRUE(fixture::matches_pattern(0, got->body));
    EXPECT_EQ(got->new_connection, step.new_connection);
  }

  // Once no client holds the transport, it goes with its connections.
  first->reset();
  // Both holders have to let go before the new client is built; one left over would keep the
  // transport, and the new client would join it. The client called other may stay, as it holds a
  // different transport.
  second->reset();
  auto later = download::build_standalone_client(runtime, download::default_options(), address);
  ASSERT_TRUE(later);
  const auto got = fetch(runtime, **later, nginx.url("/f"));
  ASSERT_TRUE(got);
  EXPECT_TRUE(got->new_connection);

  // A test hook belongs to one client, so a config with one gets no sharing key and its transport
  // is not shared; a plain config does get a key.
  http::ClientConfig hooked;
  hooked.piece_placed = [] {};
  EXPECT_FALSE(http::sharing_key(hooked).has_value());
  EXPECT_NE(http::sharing_key(http::ClientConfig{}), std::nullopt);
}

// A burst of downloads from one server sets their client up once: the ones built alike while the
// first is in use take its resolver's answer and transport (the name is not asked again), each
// keeping its own server record; another setting builds its own and asks again.
TEST(ClientNginx, ClientsBuiltAlikeInABurstAskTheNameOnce) {
  // Held in an optional so that the name server can be stopped in the middle of the test.
  std::optional<dnstest::Dnsmasq> dns;
  dns.emplace(std::initializer_list<dnstest::Record>{{"files.example.test", "127.0.0.1"}});
  fixture::NginxServer nginx;
  fixture::write_pattern_file(nginx.root() / "f", 3000);
  rt::Runtime runtime;
  auto options = download::default_options();
  // Lookups go to this dnsmasq alone, so once it has stopped no other server can answer for the
  // name.
  options.dns = dns::DnsConfig{.kind = dns::DnsConfig::Kind::Plain, .servers = {dns->endpoint()}, .label = "L"};
  const std::string address = "http://files.example.test:" + std::to_string(nginx.port()) + "/f";
  // Every client gets a redirect set of its own, which does not keep two of them from sharing a
  // transport.
  const auto build = [&](const download::DownloadOptions& with, std::shared_ptr<server::ServerState> server) {
    return download::build_download_client(runtime, with, u(address), std::make_shared<download::RedirectSet>(),
                                           std::move(server));
  };
  // Built one after the other, as a burst's downloads start.
  auto first_server = std::make_shared<server::ServerState>();
  auto first = build(options, first_server);
  auto second_server = std::make_shared<server::ServerState>();
  auto second = build(options, second_server);
  auto otherwise = options;
  otherwise.user_agent = "another agent";
  // Built while the name server still runs but not used until it is gone. No server record is
  // passed, as this client's connections are not looked at.
  auto other = build(otherwise, nullptr);
  ASSERT_TRUE(first && second && other);

  // This request does the lookup and opens the connection that the second client takes over below.
  const auto got = fetch(runtime, **first, address);
  ASSERT_TRUE(got) << download::display_error(got.error());
  EXPECT_TRUE(fixture::matches_pattern(0, got->body));

  dns.reset();  // the name server is gone: only an answer already had finds the server
  const auto again = fetch(runtime, **second, address);
  ASSERT_TRUE(again) << download::display_error(again.error());
  EXPECT_TRUE(fixture::matches_pattern(0, again->body));
  EXPECT_FALSE(again->new_connection);
  // The other user agent gave this client its own resolver, which has no answer yet, so its first
  // lookup finds no name server.
  EXPECT_FALSE(fetch(runtime, **other, address));
  // Each download's server record counts its own connections.
  const auto first_seen = first_server->snapshot();
  ASSERT_TRUE(first_seen);
  EXPECT_TRUE(first_seen->round_trip.has_value());
  // The second client sent its request over the connection of the first and opened none, so its
  // record is still empty.
  EXPECT_EQ(second_server->snapshot(), std::nullopt);
}

TEST(ClientFixture, PostRedirectsAndTheRedirectSet) {
  fixture::FixtureServer srv;
  srv.redirect("/p1", 302, "/p2");
  srv.redirect("/p2", 307, "/p3");
  srv.redirect("/k1", 307, "/k2");
  srv.reply("/p3", {.status = 200, .body = "p3"});
  srv.reply("/k2", {.status = 200, .body = "k2"});
  rt::Runtime runtime;
  auto options = download::default_options();
  options.post_body = std::make_shared<const std::string>("a=1");
  auto redirects = std::make_shared<download::RedirectSet>();
  // Placed in advance to show that a 307 answering a POST takes its target out of the set again.
  redirects->insert(u(srv.url("/k2")));
  auto client = download::build_download_client(runtime, options, u(srv.url("/")), redirects,
                                                std::make_shared<server::ServerState>());
  ASSERT_TRUE(client);
  const http::HeaderList form = {{"Content-Type", "application/x-www-form-urlencoded"}};

  ASSERT_TRUE(fetch(runtime, **client, srv.url("/p1"), options.post_body, form));
  ASSERT_TRUE(fetch(runtime, **client, srv.url("/k1"), options.post_body, form));
  EXPECT_TRUE(download::redirect_set_contains(*redirects, u(srv.url("/p2"))));
  EXPECT_TRUE(download::redirect_set_contains(*redirects, u(srv.url("/p3"))));
  EXPECT_FALSE(download::redirect_set_contains(*redirects, u(srv.url("/k2"))));

  // Three requests from /p1 and two from /k1, in the order sent. The 302 at /p1 turns the POST
  // into a GET without body or content type, and the 307 at /p2 keeps that GET. The 307 at /k1
  // repeats the POST with its body and type.
  const auto seen = srv.requests();
  ASSERT_EQ(seen.size(), 5u);
  struct Want {
    const char* target;
    const char* method;
    const char* body;
    bool typed;
  };
  const Want want[] = {{"/p1", "POST", "a=1", true}, {"/p2", "GET", "", false}, {"/p3", "GET", "", false},
                       {"/k1", "POST", "a=1", true}, {"/k2", "POST", "a=1", true}};
  // The size check above keeps the index within the five entries of want.
  for (std::size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(want[i].target);
    EXPECT_EQ(seen[i].target, want[i].target);
    EXPECT_EQ(seen[i].method, want[i].method);
    EXPECT_EQ(seen[i].body, want[i].body);
    EXPECT_EQ(seen[i].header("content-type").has_value(), want[i].typed);
  }
}

TEST(ClientFixture, SecretsDroppedAcrossHosts) {
  fixture::FixtureServer srv;
  const std::string port = std::to_string(srv.port());
  // The port stays the same and the host name alone changes, so it is the name that decides
  // whether the secrets are dropped.
  srv.redirect("/other", 302, "http://two.test:" + port + "/end");
  srv.redirect("/same", 302, "/end2");
  srv.reply("/end", {.body = "x"});
  srv.reply("/end2", {.body = "y"});
  rt::Runtime runtime;
  auto options = download::default_options();
  const auto loopback = asio::ip::make_address("127.0.0.1");
  // Both names lead to the fixture server without a lookup. TWO.test is written in upper case to
  // check that the table is matched without regard to case, since the redirect says two.test.
  options.hosts = {{"one.test", {loopback}}, {"TWO.test", {loopback}}};
  auto client = download::build_standalone_client(runtime, options, u("http://one.test:" + port + "/"));
  ASSERT_TRUE(client);
  const http::HeaderList secrets = {{"Cookie", "sid=1"}, {"Authorization", "Bearer eDp5"}, {"Accept", "*/*"}};
  ASSERT_TRUE(fetch(runtime, **client, "http://one.test:" + port + "/other", nullptr, secrets));
  ASSERT_TRUE(fetch(runtime, **client, "http://one.test:" + port + "/same", nullptr, secrets));
  const auto seen = srv.requests();
  // Two requests for each fetch: entries 1 and 3 are the ones made after a redirect. Entry 1 went
  // to another host and lost Cookie and Authorization but kept Accept; entry 3 stayed on its host
  // and kept the secrets.
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[1].target, "/end");
  EXPECT_EQ(seen[1].header("host"), "two.test:" + port);
  EXPECT_FALSE(seen[1].header("cookie") || seen[1].header("authorization"));
  EXPECT_EQ(seen[1].header("accept"), "*/*");
  EXPECT_EQ(seen[3].target, "/end2");
  EXPECT_EQ(seen[3].header("cookie"), "sid=1");
  EXPECT_EQ(seen[3].header("authorization"), "Bearer eDp5");
}

TEST(ClientFixture, ManualProxyTakesTheRequest) {
  // An ordinary HTTP server is enough as a proxy here: for an http address the client sends the
  // proxy a normal request whose target is the full address.
  fixture::FixtureServer proxy;
  proxy.reply("/file", {.body = "through the proxy"});
  rt::Runtime runtime;
  auto options = download::default_options();
  options.proxy = download::ProxyManual{.url = "127.0.0.1:" + std::to_string(proxy.port()), .http = true};
  auto server = std::make_shared<server::ServerState>();
  // The .invalid domain is reserved and never resolves, so the request can succeed only if the
  // client leaves the name to the proxy.
  const auto target = u("http://unresolvable.invalid:81/file");
  auto client = download::build_download_client(runtime, options, target, std::make_shared<download::RedirectSet>(),
                                                server);
  ASSERT_TRUE(client);
  const auto got = fetch(runtime, **client, target.href());
  ASSERT_TRUE(got) << download::display_error(got.error());
  EXPECT_EQ(got->body, "through the proxy");
  ASSERT_EQ(proxy.requests().size(), 1u);
  // The full address with host and port, where a request sent straight to a server would carry
  // just /file.
  EXPECT_EQ(proxy.requests()[0].target, "http://unresolvable.invalid:81/file");
  EXPECT_TRUE(server->snapshot() && server->snapshot()->proxied);
}

TEST(ClientFixture, LocalServerMayNotSendAnAdapterBoundDownloadAway) {
  fixture::FixtureServer srv;
  srv.redirect("/away", 302, "http://elsewhere.test/");
  rt::Runtime runtime;
  auto options = download::default_options();
  // The machine does not own the adapter's address, yet the first request arrives, because a
  // loopback server is exempt from the adapter. That is also why its redirect to an outside host
  // has to be refused.
  options.adapter = client_adapter(true, false);
  auto client = download::build_standalone_client(runtime, options, u(srv.url("/away")));
  ASSERT_TRUE(client);
  const auto got = fetch(runtime, **client, srv.url("/away"));
  ASSERT_FALSE(got);
  EXPECT_EQ(download::display_error(got.error()),
            "the redirect was refused (a server on this computer sent the download elsewhere, which would not go "
            "through eth9)");
}

TEST(ClientNginx, TlsAgainstATestAuthority) {
  fixture::NginxServer nginx({.tls = true});
  fixture::write_pattern_file(nginx.root() / "file.bin", 4096);
  rt::Runtime runtime;
  const auto address = u(nginx.url("/file.bin"));
  download::ClientHooks hooks;
  // Makes this client accept certificates issued by the test's own authority, which the platform's
  // trust store does not hold.
  hooks.ca_file = nginx.ca_file().string();
  auto trusted = download::build_download_client(runtime, download::default_options(), address,
                                                 std::make_shared<download::RedirectSet>(),
                                                 std::make_shared<server::ServerState>(), hooks);
  ASSERT_TRUE(trusted);
  const auto ok = fetch(runtime, **trusted, address.href());
  ASSERT_TRUE(ok) << download::display_error(ok.error());
  EXPECT_EQ(ok->body.size(), 4096u);

  // Same address and options but without the authority file, so the handshake with the same server
  // has to fail.
  auto stranger = download::build_standalone_client(runtime, download::default_options(), address);
  ASSERT_TRUE(stranger);
  const auto refused = fetch(runtime, **stranger, address.href());
  ASSERT_FALSE(refused);
  ASSERT_TRUE(refused.error().is<DownloadError::Http>());
  // The certificate is turned down while the connection is being set up, so the failure belongs to
  // the Connect stage, before any request is sent. The check above makes sure that get_if has an
  // Http error to point to.
  EXPECT_EQ(refused.error().get_if<DownloadError::Http>()->error->stage, download::ClientError::Stage::Connect);
}

}  // namespace
