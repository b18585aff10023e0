// Proxy addresses, the system's proxy, and whole downloads through real proxy servers (squid with a
// Basic login, microsocks with a SOCKS5 login, dante for SOCKS4 with a user id, a proxy script).

#include "core/log.h"
#include "core/runtime.h"
#include "engine/http/download_client.h"
#include "engine/download.h"
#include "engine/http/send_request.h"
#include "engine/net/internal/recent_proxy_answers.h"
#include "engine/net/system_proxy.h"
#include "engine/tests/download_test_support.h"
#include "engine/tests/scoped_env.h"
#include "engine/tests/fake_env.h"
#include "engine/tests/temp_dir.h"
#include "engine/tests/test_values.h"
#include "testing/nginx.h"
#include "testing/pattern.h"
#include "testing/proxy_servers.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;
using download::DownloadError;
using engine_test::ScopedEnv;
using engine_test::TempDir;

using engine_test::u;

// Each message is ended with a newline, so a search for a phrase can match only inside one message
// and not across two neighbours.
std::string joined_messages(const download::DownloadHandle& handle) {
  std::string out;
  for (const auto& m : download::snapshot(handle).messages) out += m.text + "\n";
  return out;
}

// The small values keep the tests quick and still let a download split: kSize of 700,000 bytes is
// more than ten times min_split (10 × 65,536 = 655,360). One retry after 10 ms is enough to go
// through the retry path without slowing the cases that are meant to fail.
download::DownloadOptions options_with(download::ProxySetting proxy) {
  auto o = download::default_options();
  o.connections = 2;
  o.min_split = 65'536;
  o.retry_delay = std::chrono::milliseconds(10);
  o.max_retries = 1;
  o.proxy = std::move(proxy);
  return o;
}

// Everything a test checks after a download has ended, kept apart from the handle, so it stays
// usable once run() has returned and the handle is gone.
struct Finished {
  download::Result<std::filesystem::path> outcome;
  download::DownloadProgress progress;
  std::string messages;
};

// Runs one download from start to end on the calling thread. A failure is not checked here but
// handed back in outcome, since many tests expect one.
Finished run(rt::Runtime& runtime, const std::string& address, const std::filesystem::path& file,
             download::DownloadOptions options) {
  download::DownloadRequest request;
  request.address = u(address);
  request.target = download::TargetFile{file};
  auto handle = download::start(runtime, std::move(request), std::move(options));
  // The join has to come before the snapshots below: only then do progress and messages show the
  // final state and not a moment in the middle of the transfer.
  auto outcome = download::join_blocking(handle);
  return Finished{std::move(outcome), download::snapshot(handle), joined_messages(handle)};
}

// A download that never reported a server counts as not proxied, so a false result means a direct
// connection only together with a check that the download succeeded.
bool proxied(const Finished& f) { return f.progress.server && f.progress.server->proxied; }

void skip_without(const char* program) {
  if (!fixture::program_exists(program)) GTEST_SKIP() << program << " is not installed";
}

TEST(ProxyAddress, ReadsTheTextsAUserTypes) {
  struct Case {
    const char* name;
    std::string text;
    // No value means the text must be refused.
    std::optional<std::string> want;  // href
    // Left out in the rows that expect a refusal, because the loop moves on before it compares
    // ports.
    std::optional<std::uint16_t> port{};
  };
  const Case cases[] = {
      {"bare IPv4 and port", "127.0.0.1:3128", "http://127.0.0.1:3128/", 3128},
      {"bare name and port (the name reads as a scheme)", "proxy.example:8080", "http://proxy.example:8080/", 8080},
      {"bare localhost", "localhost:3128", "http://localhost:3128/", 3128},
      {"SOCKS5 without a port gets 1080", "socks5://127.0.0.1", "socks5://127.0.0.1", 1080},
      {"SOCKS4a", "socks4a://127.0.0.1:9050", "socks4a://127.0.0.1:9050", 9050},
      {"socks5h with a login", "socks5h://u:p@127.0.0.1:1", "socks5h://u:p@127.0.0.1:1", 1},
      {"https proxy", "https://127.0.0.1:8443", "https://127.0.0.1:8443/", 8443},
      {"IPv6 literal", "http://[::1]:3128", "http://[::1]:3128/", 3128},
      {"ftp is no proxy scheme", "ftp://127.0.0.1:21", std::nullopt},
      {"text that is no address", "not a proxy", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = download::read_proxy_address(c.text);
    // Must be an ASSERT: once both sides are known to agree, passing the check on got below also
    // proves that c.want holds a value, so it can be dereferenced.
    ASSERT_EQ(got.has_value(), c.want.has_value()) << (got ? got->href() : "");
    if (!got) continue;
    EXPECT_EQ(got->href(), *c.want);
    EXPECT_EQ(got->port_or_default(), c.port);
  }
}

// Both sources are passed in as lookups, so the rows do not depend on the variables or the desktop
// settings of the machine that runs the test.
TEST(SystemProxy, EnvironmentThenDesktop) {
  using Env = engine_test::EnvVars;
  struct Case {
    const char* name;
    Env env;
    std::vector<std::string> desktop;
    std::string address;
    // No value means a direct connection.
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {"under CGI HTTP_PROXY is a request header", {{"HTTP_PROXY", "http://evil:1"}, {"REQUEST_METHOD", "GET"}}, {},
       "http://a.test/", std::nullopt},
      {"under CGI http_proxy still counts", {{"http_proxy", "http://p:1"}, {"REQUEST_METHOD", "GET"}}, {},
       "http://a.test/", "http://p:1"},
      {"under CGI HTTPS_PROXY still counts", {{"HTTPS_PROXY", "http://p:2"}, {"REQUEST_METHOD", "GET"}}, {},
       "https://a.test/", "http://p:2"},
      {"desktop when the environment says nothing", {}, {"http://d:3128"}, "http://a.test/", "http://d:3128"},
      {"the environment wins over the desktop", {{"all_proxy", "socks5://e:1"}}, {"http://d:3128"},
       "https://a.test/", "socks5://e:1"},
      {"desktop direct", {}, {"direct://"}, "http://a.test/", std::nullopt},
      {"desktop socks reads as SOCKS5", {}, {"socks://d:1080"}, "http://a.test/", "socks5://d:1080"},
      {"an unrun script entry is passed over", {}, {"pac+http://w/p.pac", "http://d:1"}, "http://a.test/",
       "http://d:1"},
      {"no_proxy also covers the desktop's proxy", {{"no_proxy", ".example.com"}}, {"http://d:1"},
       "http://dl.example.com/", std::nullopt},
      {"an unreadable setting is given back for the caller to refuse", {{"http_proxy", "not a proxy"}}, {},
       "http://a.test/", "http://not a proxy"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const net::EnvLookup env = engine_test::env_of(c.env);
    // Gives the row's list for whatever address it is asked about. It refers to c, so it must not
    // be kept beyond this turn of the loop.
    const net::DesktopLookup desktop = [&](const std::string&) { return c.desktop; };
    const auto address = url::Url::parse(c.address);
    ASSERT_TRUE(address);
    EXPECT_EQ(net::system_proxy_from(*address, env, desktop), c.want);
  }
}

// This one reads the real environment of the process, so both spellings of each variable are set
// or cleared; otherwise a proxy configured on the test machine could decide the result.
TEST(SystemProxy, UriTextOfTheProcessEnvironment) {
  ScopedEnv method("REQUEST_METHOD", std::nullopt);
  ScopedEnv all("all_proxy", std::nullopt), all_upper("ALL_PROXY", std::nullopt);
  ScopedEnv no("no_proxy", "skip.test"), no_upper("NO_PROXY", std::nullopt);
  ScopedEnv http("http_proxy", "127.0.0.1:3128"), http_upper("HTTP_PROXY", std::nullopt);
  // The bare host and port are completed to a whole address, with scheme and closing slash.
  EXPECT_EQ(net::proxy_uri_text("http://a.test/x"), "http://127.0.0.1:3128/");
  EXPECT_EQ(net::proxy_uri_text("http://skip.test/x"), std::nullopt);
  // Text that does not parse as an address gives no proxy, the same result as a host covered by
  // no_proxy on the line before.
  EXPECT_EQ(net::proxy_uri_text("no address at all"), std::nullopt);
}

// A server's desktop answer is asked once for a burst of downloads, afresh once it is old, and
// never lent to another server.
TEST(SystemProxy, DesktopAnswerIsKeptAWhilePerServer) {
  net::RecentProxyAnswers recent;
  // A made-up time that the test moves by hand, so ageing an answer takes no sleeping.
  const auto start = net::RecentProxyAnswers::Clock::time_point{} + 100s;
  int asked = 0;
  std::string answer = "http://proxy-a:3128";
  // Reads answer at the moment of the call, so a later change to that variable is seen only by
  // lookups that really ask again.
  const auto ask = [&] {
    ++asked;
    return std::vector<std::string>{answer};
  };
  struct Case {
    std::string server;
    // Counted from start, not from the row before.
    std::chrono::milliseconds after;
    std::string want;
    // The running total of lookups after this row, not the number this row causes.
    int asked;
  };
  const Case cases[] = {
      {"http://files.test:80", 0ms, "http://proxy-a:3128", 1},
      {"http://files.test:80", 1500ms, "http://proxy-a:3128", 1},  // kept
      {"https://files.test:443", 1500ms, "http://proxy-b:3128", 2},  // another server asks
      {"http://files.test:80", 2500ms, "http://proxy-b:3128", 3},  // too old: asked afresh
      {"http://files.test:80", 3000ms, "http://proxy-b:3128", 3},
  };
  for (const Case& c : cases) {
    // The switch happens just before the first row that must ask again. From here a row that still
    // returned proxy-a would show that an old or borrowed answer was used.
    if (c.asked == 2) answer = "http://proxy-b:3128";  // the desktop's setting changed
    EXPECT_EQ(recent.answer(c.server, start + c.after, ask), std::vector<std::string>{c.want}) << c.server << " " << c.after.count();
    EXPECT_EQ(asked, c.asked) << c.server << " " << c.after.count();
  }
  // Many servers at once: still answered, the table stays bounded.
  for (int i = 0; i < 1000; ++i)
    EXPECT_EQ(recent.answer("http://h" + std::to_string(i) + ":80", start + 3000ms, ask).size(), 1u);
}

// Gives each test a running nginx, an empty folder for the results and a runtime. Members are
// destroyed in reverse order, so the runtime goes last, after the server and the folder.
class ProxyDownloads : public ::testing::Test {
 protected:
  // The nginx member is already constructed here, so its root folder can be asked for and filled.
  void SetUp() override {
    fixture::write_pattern_file(nginx.root() / "file.bin", kSize);
  }
  // Tests compare the received file with the pattern for this length, so the file written in SetUp
  // and the checks must use the same constant.
  static constexpr std::uint64_t kSize = 700'000;
  rt::Runtime runtime;
  TempDir dir;
  fixture::NginxServer nginx;
};

// nginx is up and serves the file, so quietly ignoring the bad setting would make the download
// succeed; that is what the first assertion catches.
TEST_F(ProxyDownloads, SystemProxyThatDoesNotReadIsAnErrorNotADirectConnection) {
  ScopedEnv method("REQUEST_METHOD", std::nullopt);
  ScopedEnv http("http_proxy", "http://not a proxy:x"), upper("HTTP_PROXY", std::nullopt);
  const auto done = run(runtime, nginx.url("/file.bin"), dir / "file.bin", options_with(download::ProxySystem{}));
  ASSERT_FALSE(done.outcome) << "connected directly";
  EXPECT_NE(download::display_error(done.outcome.error()).find("proxy"), std::string::npos)
      << download::display_error(done.outcome.error());
  // A failed download must leave nothing under the target name that could be taken for the
  // finished file.
  EXPECT_FALSE(std::filesystem::exists(dir / "file.bin"));
}

// A proxy that turns the connection away (nothing listens on its port), or that will not open the
// tunnel to an https server, fails the download with an error that names the proxy, not the
// server, after the usual retries; the server never hears of it.
TEST_F(ProxyDownloads, AProxyThatRefusesTheConnectionIsNamedInTheError) {
  for (const char* scheme : {"http", "https"}) {
    SCOPED_TRACE(scheme);
    const download::ProxyManual manual{.url = "http://127.0.0.1:1", .http = true, .https = true};
    // The https address needs no server behind it: the connection to the proxy fails first, so the
    // target is never contacted.
    const std::string address = std::string(scheme) == "http" ? nginx.url("/file.bin") : "https://127.0.0.1:1/file.bin";
    const auto done = run(runtime, address, dir / "refused.bin", options_with(manual));
    ASSERT_FALSE(done.outcome);
    const std::string error = download::display_error(done.outcome.error());
    // For https the proxy and the target have the same address and port, so the words "the proxy"
    // are what tells the two apart.
    EXPECT_TRUE(error.starts_with("cannot connect to the proxy 127.0.0.1:1")) << error;
    EXPECT_NE(done.messages.find("cannot connect to the proxy 127.0.0.1:1"), std::string::npos) << done.messages;
    EXPECT_FALSE(std::filesystem::exists(dir / "refused.bin"));
  }
  // squid wants a login and is given none: it will not open the tunnel to an https server.
  skip_without(fixture::kSquid);
  // Here the target stays on port 1 while squid has a port of its own, so the port in the error
  // shows which of the two was blamed.
  fixture::SquidServer squid({.user = fixture::ProxyUser{"bob", "tunnel-pw"}});
  const auto done = run(runtime, "https://127.0.0.1:1/file.bin", dir / "refused.bin",
                        options_with(download::ProxyManual{.url = squid.url(), .http = true, .https = true}));
  ASSERT_FALSE(done.outcome);
  const std::string error = download::display_error(done.outcome.error());
  EXPECT_TRUE(error.starts_with("cannot connect to the proxy 127.0.0.1:" + std::to_string(squid.port()))) << error;
}

// A plain-http request squid refuses itself fails with an error that says the proxy refused it;
// a refusal of the server's that squid passes on stays the server's. Neither is tried again: squid
// sees each request once although the download may retry.
TEST_F(ProxyDownloads, AProxysOwnRefusalIsTheProxysNotTheServers) {
  skip_without(fixture::kSquid);
  // This refusal comes from nginx and reaches the client through squid, with the same status 403
  // as squid's own refusal. Only the wording of the error may tell them apart.
  fixture::NginxServer closing({.server_extra = "location /closed/ { return 403; }"});
  fixture::SquidServer squid({.denied = {"/denied/"}});
  const std::string proxy = "127.0.0.1:" + std::to_string(squid.port());
  struct Case {
    const char* name;
    std::string address;
    std::string error;
  };
  const Case cases[] = {
      {"refused by squid", closing.url("/denied/file.bin"), "the proxy " + proxy + " refused the request (403)"},
      {"refused by the server", closing.url("/closed/file.bin"), "server answered 403"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto options = options_with(download::ProxyManual{.url = squid.url(), .http = true, .https = true});
    // Raised above the default of these tests so that a wrong retry would have room to happen and
    // would show up in the messages and in squid's log.
    options.max_retries = 3;
    const auto done = run(runtime, c.address, dir / "refused.bin", std::move(options));
    ASSERT_FALSE(done.outcome);
    EXPECT_EQ(download::display_error(done.outcome.error()), c.error);
    EXPECT_EQ(done.messages.find("retrying"), std::string::npos) << done.messages;
    EXPECT_FALSE(std::filesystem::exists(dir / "refused.bin"));
    // Counts how often the full address occurs in squid's log. The two rows use different
    // addresses, so neither counts the other's requests although they share one squid.
    const auto times_asked = [&] {
      const std::string log = squid.access_log();
      std::size_t n = 0;
      for (auto at = log.find(c.address); at != std::string::npos; at = log.find(c.address, at + 1)) ++n;
      return n;
    };
    // The log line may arrive after the download has ended, so wait for the first one before
    // counting.
    ASSERT_TRUE(engine_test::wait_until([&] { return times_asked() > 0; }, 10s)) << squid.access_log();
    EXPECT_EQ(times_asked(), 1u) << squid.access_log();
  }
}

enum class Peer { Squid, Microsocks, Dante };

struct ProxyCase {
  const char* name;
  Peer peer;
  const char* scheme;
  // SOCKS4 carries a user id and no password, which is why the dante row has an empty password.
  std::optional<download::ProxyLogin> login;
};

TEST_F(ProxyDownloads, ThroughEachProxyServer) {
  const ProxyCase cases[] = {
      {"squid, Basic login", Peer::Squid, "http", download::ProxyLogin{"bob", "s3cret-squid"}},
      {"microsocks, SOCKS5 login", Peer::Microsocks, "socks5", download::ProxyLogin{"carol", "s3cret-socks"}},
      {"microsocks, SOCKS5 with names resolved by the proxy", Peer::Microsocks, "socks5h",
       download::ProxyLogin{"carol", "s3cret-socks"}},
      {"dante, SOCKS4 with a user id", Peer::Dante, "socks4", download::ProxyLogin{"alice", ""}},
  };
  const std::string target_port = std::to_string(nginx.port());
  // Programs that are not installed are collected rather than ending the test at once, so the
  // proxies that are present still get tested; the skip is reported after the loop.
  std::string missing;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const char* program = c.peer == Peer::Squid ? fixture::kSquid
                          : c.peer == Peer::Microsocks ? fixture::kMicrosocks
                                                       : fixture::kDanted;
    if (!fixture::program_exists(program)) {
      missing += std::string(" ") + program;
      continue;
    }
    // The same login is given to the proxy and, further down, to the download, so the two sides
    // agree by construction. The dante server is started without it.
    std::optional<fixture::ProxyUser> user;
    if (c.login) user = fixture::ProxyUser{c.login->user, c.login->password};
    // Only the pointer for this row's peer is filled. They are declared outside the switch so that
    // the server keeps running through the download and the log checks, and ends with this turn of
    // the loop.
    std::unique_ptr<fixture::SquidServer> squid;
    std::unique_ptr<fixture::MicrosocksServer> socks;
    std::unique_ptr<fixture::DanteServer> dante;
    std::uint16_t port = 0;
    switch (c.peer) {
      case Peer::Squid:
        squid = std::make_unique<fixture::SquidServer>(fixture::SquidServer::Options{.user = user});
        port = squid->port();
        break;
      case Peer::Microsocks:
        socks = std::make_unique<fixture::MicrosocksServer>(user);
        port = socks->port();
        break;
      case Peer::Dante:
        dante = std::make_unique<fixture::DanteServer>();
        port = dante->port();
        break;
    }
    // Named after the scheme, which differs in each row, so no row can pass on a file left by
    // another.
    const auto file = dir / (std::string("via-") + c.scheme + ".bin");
    const download::ProxyManual manual{.url = std::string(c.scheme) + "://127.0.0.1:" + std::to_string(port),
                                       .login = c.login, .http = true, .https = true};
    const auto done = run(runtime, nginx.url("/file.bin"), file, options_with(manual));
    ASSERT_TRUE(done.outcome) << download::display_error(done.outcome.error()) << "\n" << done.messages;
    EXPECT_TRUE(fixture::file_matches_pattern(file, kSize));
    EXPECT_TRUE(proxied(done));
    // proxied() is only what the client reports. The proxy's own record is the independent proof
    // that the request went through it.
    switch (c.peer) {
      case Peer::Squid: {
        // squid logs a request once it has finished with it, which may be after the client has the last byte.
        const std::string line = "GET http://127.0.0.1:" + target_port + "/file.bin bob ";
        EXPECT_TRUE(engine_test::wait_until([&] { return squid->access_log().find(line) != std::string::npos; }, 10s))
            << squid->access_log();
        break;
      }
      case Peer::Microsocks: {
        const std::string line = "connected to 127.0.0.1:" + target_port;
        EXPECT_TRUE(engine_test::wait_until([&] { return socks->output().find(line) != std::string::npos; }, 10s))
            << socks->output();
        break;
      }
      case Peer::Dante: {
        // dante joins address and port with a dot, so port 8080 would appear as "127.0.0.1.8080".
        const auto logged = [&] {
          const auto log = dante->log();
          return log.find("tcp/connect") != std::string::npos &&
                 log.find("127.0.0.1." + target_port) != std::string::npos;
        };
        EXPECT_TRUE(engine_test::wait_until(logged, 10s)) << dante->log();
        break;
      }
    }
  }
  if (!missing.empty()) GTEST_SKIP() << "not installed:" << missing;
}

// https goes through the HTTP proxy as a CONNECT tunnel; the server's certificate is still checked.
TEST(SquidFixture, StartsWhenThisMachinesNameDoesNotResolve) {
  skip_without(fixture::kSquid);
  // Changing the host name and mounting over files in /etc need privileges that an ordinary user
  // lacks.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to rename the machine in a namespace of its own";
  TempDir dir;
  const auto hosts = dir.write("hosts", "");  // as in a fresh system root, where nothing names 127.0.0.1
  const auto resolv = dir.write("resolv.conf", "nameserver 127.0.0.1\n");  // nothing leaves the machine
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The death test runs this test again in a child of its own, which makes its own folder and
  // ends with exit(): it removes that folder first.
  const auto leave = [&dir](int code) {
    std::error_code ec;
    std::filesystem::remove_all(dir.path(), ec);
    std::exit(code);
  };
  // The order of the isolating steps matters: new namespaces first, then private mounts so that
  // nothing spreads back to the machine, then the two files and the name. The chain stops at the
  // first failure, which leaves errno for perror. Exit codes: 0 passed, 1 squid did not start, 2
  // isolation failed, 3 squid complained about the host name.
  EXPECT_EXIT(
      {
        // A fresh machine: a host name that neither the hosts file nor any DNS server knows.
        const bool isolated = ::unshare(CLONE_NEWUTS | CLONE_NEWNS) == 0 &&
                              ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                              ::mount(hosts.c_str(), "/etc/hosts", nullptr, MS_BIND, nullptr) == 0 &&
                              ::mount(resolv.c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) == 0 &&
                              ::sethostname("zd-unnamed-machine", 18) == 0;
        if (!isolated) {
          std::perror("isolating");
          leave(2);
        }
        std::string log;
        try {
          // Lives only inside the try block, so its destructor runs before leave() ends the
          // process; exit() would not run it.
          const fixture::SquidServer squid(fixture::SquidServer::Options{});
          log = engine_test::read_file(squid.folder() / "cache.log");
        } catch (const std::exception& e) {
          std::fprintf(stderr, "%s\n", e.what());
          leave(1);
        }
        if (log.find("Could not determine this machines public hostname") != std::string::npos) {
          std::fprintf(stderr, "%s", log.c_str());
          leave(3);
        }
        leave(0);
      },
      ::testing::ExitedWithCode(0), "");
}

// Builds the client directly instead of going through run(), because the test has to hand in
// nginx's certificate authority and later drop the client while squid is still running.
TEST(ProxyTunnel, HttpsThroughSquid) {
  skip_without(fixture::kSquid);
  fixture::NginxServer nginx({.tls = true});
  fixture::write_pattern_file(nginx.root() / "tls.bin", 100'000);
  fixture::SquidServer squid({.user = fixture::ProxyUser{"bob", "tunnel-pw"}});
  rt::Runtime runtime;
  auto options = download::default_options();
  // Only https is sent to the proxy, so this also shows that the https switch works without the
  // http one.
  options.proxy = download::ProxyManual{.url = squid.url(), .login = download::ProxyLogin{"bob", "tunnel-pw"},
                                        .http = false, .https = true};
  const auto address = u(nginx.url("/tls.bin"));
  download::ClientHooks hooks;
  // Without this the certificate check would have no reason to accept the test server's
  // certificate.
  hooks.ca_file = nginx.ca_file().string();
  auto client = download::build_download_client(runtime, options, address, nullptr, nullptr, hooks);
  ASSERT_TRUE(client) << download::display_error(client.error());
  EXPECT_TRUE((*client)->proxied());
  // The coroutine reads its captures through this lambda object, so the lambda is kept in a named
  // variable that outlives block_on().
  auto task = [&]() -> asio::awaitable<download::Result<std::string>> {
    rt::CancelToken token;
    download::ClientRequest request{.address = address};
    auto answer = co_await (*client)->send(std::move(request), token);
    if (!answer) co_return std::unexpected(answer.error());
    std::string body;
    for (;;) {
      auto chunk = co_await download::next_chunk_or_cancel(*answer, token);
      if (!chunk) co_return std::unexpected(chunk.error());
      // A chunk has three outcomes: an error, handled above; success without data, which is the
      // end of the body; and data, which is appended.
      if (!*chunk) break;
      body += **chunk;
    }
    co_return body;
  };
  const auto body = rt::block_on(runtime, task()).value();
  ASSERT_TRUE(body) << download::display_error(body.error());
  EXPECT_TRUE(fixture::matches_pattern(0, *body));
  EXPECT_EQ(body->size(), 100'000u);
  // squid writes a tunnel's line once it closes: drop the client and its idle connection.
  client->reset();
  const std::string line = "CONNECT 127.0.0.1:" + std::to_string(nginx.port()) + " bob ";
  // Up to 500 tries of 20 ms, so about 10 seconds at most. The check after the loop decides, so
  // running out of time fails there with the log printed.
  for (int i = 0; i < 500 && squid.access_log().find(line) == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_NE(squid.access_log().find(line), std::string::npos) << squid.access_log();
}

// A refused login fails the download; the password shows up in no message, error or log line.
TEST_F(ProxyDownloads, WrongPasswordFailsAndIsNeverShown) {
  skip_without(fixture::kSquid);
  skip_without(fixture::kMicrosocks);
  fixture::SquidServer squid({.user = fixture::ProxyUser{"bob", "right-pass"}});
  fixture::MicrosocksServer socks(fixture::ProxyUser{"carol", "right-pass"});

  // Log lines can come from other threads than the one running the test, so each access to lines
  // takes this lock.
  std::mutex lines_mu;
  std::string lines;
  logging::set_stderr_enabled(false);
  // The most detailed level, so that the search for the password covers as many log lines as
  // possible.
  logging::init("trace");
  const auto sink = logging::add_line_sink([&](std::string_view line) {
    std::lock_guard lock(lines_mu);
    lines += line;
    lines += '\n';
  });
  const std::pair<const char*, std::string> cases[] = {
      {"squid", squid.url()},
      {"microsocks", "socks5://127.0.0.1:" + std::to_string(socks.port())},
  };
  // Unlike the passwords the proxies accept, and distinctive enough that finding it in any text
  // means it leaked from this login.
  const std::string secret = "Wr0ng-S3cret";
  for (const auto& [name, url] : cases) {
    SCOPED_TRACE(name);
    // For microsocks the user name is wrong too, since that proxy knows only carol.
    const download::ProxyManual manual{.url = url, .login = download::ProxyLogin{"bob", secret}, .http = true,
                                       .https = true};
    const auto done = run(runtime, nginx.url("/file.bin"), dir / "refused.bin", options_with(manual));
    ASSERT_FALSE(done.outcome);
    const std::string error = download::display_error(done.outcome.error());
    EXPECT_EQ(error.find(secret), std::string::npos) << error;
    EXPECT_EQ(done.messages.find(secret), std::string::npos) << done.messages;
    EXPECT_EQ(done.progress.error_text.value_or("").find(secret), std::string::npos);
  }
  // The sink writes to lines and lines_mu, which are locals of this test, so it must be gone
  // before they are.
  logging::remove_sink(sink);
  logging::init("");
  logging::set_stderr_enabled(true);
  std::lock_guard lock(lines_mu);
  EXPECT_EQ(lines.find(secret), std::string::npos) << lines;
}

// A proxy script sends each host its own way: one directly, one through squid, one through a
// SOCKS5 proxy. The host names are pinned to 127.0.0.1 for the client and known to squid.
TEST_F(ProxyDownloads, ProxyScriptRoutesEachHostItsOwnWay) {
  skip_without(fixture::kSquid);
  skip_without(fixture::kMicrosocks);
  // squid looks up the host name of a plain http request itself, so pinning the name in the client
  // alone would not be enough.
  fixture::SquidServer squid({.hosts = {"127.0.0.1 via-squid.test"}});
  fixture::MicrosocksServer socks;
  const std::string script =
      "function FindProxyForURL(url, host) {\n"
      "  if (dnsDomainIs(host, 'via-squid.test')) return 'PROXY 127.0.0.1:" + std::to_string(squid.port()) + "';\n"
      "  if (shExpMatch(host, '*.socks.test')) return 'SOCKS 127.0.0.1:" + std::to_string(socks.port()) + "';\n"
      "  return 'DIRECT';\n"
      "}\n";
  struct Case {
    const char* name;
    std::string host;
    bool proxied;
  };
  const Case cases[] = {
      {"direct", "direct.test", false},
      {"squid", "via-squid.test", true},
      {"socks", "files.socks.test", true},
  };
  const std::string port = std::to_string(nginx.port());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto options = options_with(download::ProxyPac{script});
    // Pins the names of all rows, not just this one's, so every download gets the same options and
    // only its host decides the route.
    for (const auto& other : cases)
      options.hosts.push_back(dns::PinnedHost{other.host, {asio::ip::make_address("127.0.0.1")}});
    const auto file = dir / (std::string(c.name) + ".bin");
    const auto done = run(runtime, "http://" + c.host + ":" + port + "/file.bin", file, options);
    ASSERT_TRUE(done.outcome) << download::display_error(done.outcome.error()) << "\n" << done.messages;
    EXPECT_TRUE(fixture::file_matches_pattern(file, kSize));
    // Checks the route for this host; the proxies' logs are checked after the loop, when all three
    // downloads have gone through.
    EXPECT_EQ(proxied(done), c.proxied);
  }
  const auto log = squid.access_log();
  EXPECT_NE(log.find("http://via-squid.test:" + port + "/file.bin"), std::string::npos) << log;
  // squid must have seen its own host and neither of the others; "socks.test" also matches
  // "files.socks.test".
  EXPECT_EQ(log.find("direct.test"), std::string::npos) << log;
  EXPECT_EQ(log.find("socks.test"), std::string::npos) << log;
  const auto out = socks.output();
  EXPECT_NE(out.find("connected to 127.0.0.1:" + port), std::string::npos) << out;
}

// A script that fails leaves the download on the system's choice (here: no proxy) and says so.
TEST_F(ProxyDownloads, FailingProxyScriptFallsBackAndSaysSo) {
  // With these cleared, the environment names no proxy for this http address, so falling back to
  // the system's choice can end in a direct connection.
  ScopedEnv http("http_proxy", std::nullopt), upper("HTTP_PROXY", std::nullopt), all("all_proxy", std::nullopt),
      all_upper("ALL_PROXY", std::nullopt);
  const auto file = dir / "fallback.bin";
  const auto done = run(runtime, nginx.url("/file.bin"), file,
                        options_with(download::ProxyPac{"function FindProxyForURL(u, h) { throw new Error('no rules'); }"}));
  ASSERT_TRUE(done.outcome) << download::display_error(done.outcome.error()) << "\n" << done.messages;
  EXPECT_TRUE(fixture::file_matches_pattern(file, kSize));
  EXPECT_FALSE(proxied(done));
  // Searched in two parts because the script engine may add details, such as a position, between
  // the error text and the closing bracket.
  EXPECT_NE(done.messages.find("The proxy script failed (Error: no rules"), std::string::npos) << done.messages;
  EXPECT_NE(done.messages.find("); using the system's proxy settings"), std::string::npos) << done.messages;
}

}  // namespace
