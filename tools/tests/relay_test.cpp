/*
 * Exercises a local HTTP proxy on two levels: functions that parse and build request and response
 * heads as plain text, then a running relay in front of a real nginx. The live tests reach the
 * relay through a raw socket client or through yt-dlp and gallery-dl, and compare what arrives
 * with a known byte pattern. The tool tests choose an adapter before they build the command, then
 * look in nginx's access log for the source address. That choice lives outside the tests, so they
 * put the default back afterwards.
 */
#include "tools/relay/local_relay.h"
#include "tools/relay/relay_wire.h"

#include "engine/http/base64.h"
#include "testing/child_process.h"
#include "testing/nginx.h"
#include "testing/pattern.h"
#include "tools/process/network_route.h"
#include "tools/process/tool_commands.h"
#include "tools/process/tool_process.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// For text that must parse: value() throws on a refused head, so a mistake in a test's own input
// ends that test at once.
relay::RequestHead head_of(const std::string& text) { return relay::parse_request_head(text).value(); }

TEST(RelayWire, RequestHeadsAndCredentials) {
  EXPECT_FALSE(relay::parse_request_head("GET  http://a/ HTTP/1.1\r\n\r\n")) << "an empty piece counts";
  EXPECT_FALSE(relay::parse_request_head("GET http://a/ HTTP/2\r\n\r\n"));
  EXPECT_FALSE(relay::parse_request_head("GET http://a/ HTTP/1.1\r\nno colon\r\n\r\n"));
  EXPECT_FALSE(relay::parse_request_head("GET http://a/\xFF HTTP/1.1\r\n\r\n"));
  // Blanks around both the name and the value are dropped, while the name keeps its letter case: "
  // Host :  a  " becomes "Host" and "a".
  const auto head = head_of("GET http://a/ HTTP/1.1\r\n  Host :  a  \r\n\r\n");
  EXPECT_EQ(head.headers.front(), (std::pair<std::string, std::string>{"Host", "a"}));

  const std::string token = "0123456789abcdef0123456789abcdef0123";
  const auto with = [&](const std::string& value) {
    return head_of("CONNECT a:443 HTTP/1.1\r\nProxy-Authorization: " + value + "\r\n\r\n");
  };
  const auto basic = [](const std::string& text) {
    return base64::encode(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  };
  // The user name plays no part, be it "anyone" or empty; what follows the colon must equal the
  // token. The scheme word matches in any letter case.
  EXPECT_TRUE(relay::proxy_auth_ok(with("Basic " + basic("anyone:" + token)), token));
  EXPECT_TRUE(relay::proxy_auth_ok(with("bAsIc " + basic(":" + token)), token));
  // The token itself is compared exactly. Here it lacks its first character, and in the next check
  // it has the right length but capital letters.
  EXPECT_FALSE(relay::proxy_auth_ok(with("Basic " + basic("vorq:" + token.substr(1))), token));
  EXPECT_FALSE(relay::proxy_auth_ok(with("Basic " + basic("vorq:0123456789ABCDEF0123456789abcdef0123")), token));
  EXPECT_FALSE(relay::proxy_auth_ok(with("Bearer " + basic("vorq:" + token)), token));
  EXPECT_FALSE(relay::proxy_auth_ok(head_of("CONNECT a:443 HTTP/1.1\r\n\r\n"), token));
  EXPECT_EQ(relay::kAuthRequired.size(), 124u);
  EXPECT_EQ(relay::kTunnelReady.size(), 39u);
}

TEST(RelayWire, TargetsOfConnectAndPlainRequests) {
  const auto connect = [](const std::string& target) {
    return relay::route_request(head_of("CONNECT " + target + " HTTP/1.1\r\n\r\n"));
  };
  // The brackets only mark where the IPv6 address ends and the port begins, so the host comes back
  // without them.
  const auto v6 = connect("[::1]:8080");
  ASSERT_TRUE(v6);
  EXPECT_EQ(v6->host, "::1");
  EXPECT_EQ(v6->port, 8080);
  // A tunnel carries the client's bytes as they are, so there is no rewritten head to send on.
  EXPECT_FALSE(v6->forward_head);
  // Ports must lie in 1 to 65535, so 0 and 65536 fall just outside. The others lack a number, a
  // host or a port, or carry a user name or a path, which a CONNECT target may not have.
  for (const char* bad : {"a:0", "a:+", "a:65536", ":443", "a", "u@a:1", "a/b:1"}) EXPECT_FALSE(connect(bad)) << bad;

  // A plain request needs a full http address: a bare path names no host, and an https address is
  // refused in this form.
  EXPECT_FALSE(relay::route_request(head_of("GET /only/a/path HTTP/1.1\r\n\r\n")));
  EXPECT_FALSE(relay::route_request(head_of("GET https://a/ HTTP/1.1\r\n\r\n")));
  const auto plain = relay::route_request(head_of(
      "GET http://Example.COM:8080/a?b#frag HTTP/1.0\r\nAccept: */*\r\nProxy-Authorization: x\r\nCONNECTION: keep-alive\r\n"
      "Keep-Alive: 5\r\nproxy-connection: x\r\n\r\n"));
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->host, "example.com");
  EXPECT_EQ(plain->port, 8080);
  // The host is lowercased, the fragment is cut and the version stays 1.0. The credentials meant
  // for the relay and the connection headers are gone whatever their letter case, and a Host with
  // the port is added along with "Connection: close".
  EXPECT_EQ(*plain->forward_head, "GET /a?b HTTP/1.0\r\nAccept: */*\r\nHost: example.com:8080\r\nConnection: close\r\n\r\n");
}

TEST(RelayWire, AnswersTheRelayWritesAndRewrites) {
  EXPECT_EQ(relay::error_answer(400, "Bad Request").size(), 119u);
  // The text has 150 + 1 + 100 = 251 characters and is cut to 200. The line feed becomes a space,
  // so it can't break the line in two, which leaves room for 49 of the y's.
  const auto long_answer = relay::error_answer(502, std::string(150, 'x') + "\n" + std::string(100, 'y'));
  EXPECT_NE(long_answer.find("Content-Length: 200\r\n"), std::string::npos);
  EXPECT_NE(long_answer.find(std::string(150, 'x') + " " + std::string(49, 'y') + "\r\n"), std::string::npos);

  EXPECT_EQ(relay::answer_status("HTTP/1.1 204 No Content\r\n\r\n"), 204);
  // The status line ends right after the number, without the space that comes before a reason, and
  // such a line yields 0 rather than 200.
  EXPECT_EQ(relay::answer_status("HTTP/1.1 200\r\nX: y\r\n\r\n"), 0);
  // The server's own connection headers are taken out and one "Connection: close" goes at the end,
  // while Content-Length stays where it was.
  EXPECT_EQ(relay::rewrite_response_head("HTTP/1.1 200 OK\r\nConnection: keep-alive\r\nKeep-Alive: timeout=5\r\n"
                                         "Content-Length: 3\r\nproxy-connection: x\r\n\r\n"),
            "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nConnection: close\r\n\r\n");
}

// A raw client of the relay: sends bytes, reads until the relay closes (or 10 s pass).
class RawClient {
 public:
  explicit RawClient(std::uint16_t port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A constructor can't hold a fatal gtest assertion, because those return from the function, so
    // a failed connect throws.
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) throw std::runtime_error("connect");
  }
  ~RawClient() { ::close(fd_); }
  // MSG_NOSIGNAL turns a write to a closed connection into an error the assertion reports; without
  // it SIGPIPE would end the whole test program.
  void send(const std::string& bytes) { ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size())); }
  // Reads until `until` appears (or the end when empty), at most 10 s.
  std::string read(const std::string& until = {}) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
      if (!until.empty() && got_.find(until) != std::string::npos) break;
      pollfd p{fd_, POLLIN, 0};
      // Waiting in slices of 100 ms lets the loop look at its deadline again even when the relay
      // stays silent.
      if (::poll(&p, 1, 100) <= 0) continue;
      char buffer[65536];
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      // An orderly close (0) and a reset (negative) both count as the relay having ended the
      // connection.
      if (n <= 0) {
        closed_ = true;
        break;
      }
      got_.append(buffer, static_cast<std::size_t>(n));
    }
    // The buffer is never emptied, so a later call returns the earlier bytes too. That is why a
    // test can call read() again just to print the answer.
    return got_;
  }
  // Tells a connection the relay ended from a read() that merely ran out of time, since both
  // return the bytes so far.
  [[nodiscard]] bool closed() const { return closed_; }

 private:
  int fd_;
  std::string got_;
  bool closed_ = false;
};

// The header brings its own line break, so callers add one more "\r\n" to end the head.
std::string credentials(const relay::LocalRelay& r) {
  const std::string text = "vorq:" + r.token();
  return "Proxy-Authorization: Basic " +
         base64::encode(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())) + "\r\n";
}

TEST(LocalRelay, ServesTunnelsAndForwardsAndEndsThemOnAChange) {
  // At 2 KiB a second the 1 MiB file would take over eight minutes, so its tunnel is certain to be
  // busy when the change comes.
  fixture::NginxServer nginx({.server_extra = "location /slow { limit_rate 2k; }"});
  fixture::write_pattern_file(nginx.root() / "file", 5000);
  fixture::write_pattern_file(nginx.root() / "slow", 1 << 20);
  auto started = relay::LocalRelay::start([] { return relay::RelayNetwork{}; });
  ASSERT_TRUE(started) << started.error().message;
  auto& r = **started;
  EXPECT_EQ(r.token().size(), 36u);
  EXPECT_EQ(r.token().find_first_not_of("0123456789abcdef"), std::string::npos);
  const std::string target = "127.0.0.1:" + std::to_string(nginx.port());

  RawClient refused(r.port());
  refused.send("GET http://" + target + "/file HTTP/1.1\r\n\r\n");
  // read() without a marker goes on until the relay closes, so equality also shows that nothing
  // follows the refusal.
  EXPECT_EQ(refused.read(), relay::kAuthRequired);

  RawClient plain(r.port());
  // The client asks for keep-alive on purpose: the relay must still answer "Connection: close" and
  // end the connection after the body.
  plain.send("GET http://" + target + "/file HTTP/1.1\r\nConnection: keep-alive\r\n" + credentials(r) + "\r\n");
  const auto answer = plain.read();
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 OK\r\n")) << answer.substr(0, 200);
  EXPECT_NE(answer.find("\r\nConnection: close\r\n\r\n"), std::string::npos);
  EXPECT_TRUE(answer.ends_with(fixture::pattern(0, 5000)));

  RawClient tunnel(r.port());
  // The inner request travels in the same send as the CONNECT head, so bytes the relay has already
  // read past the head must reach the server too. HTTP/1.0 makes nginx close after its answer,
  // which ends the tunnel.
  tunnel.send("CONNECT " + target + " HTTP/1.1\r\n" + credentials(r) + "\r\nGET /file HTTP/1.0\r\n\r\n");
  const auto tunnelled = tunnel.read();
  EXPECT_TRUE(tunnelled.starts_with(std::string(relay::kTunnelReady) + "HTTP/1.1 200 OK\r\n"));
  EXPECT_TRUE(tunnelled.ends_with(fixture::pattern(0, 5000)));

  RawClient nowhere(r.port());
  // Names under .invalid are reserved and never resolve, so the relay has to answer with its own
  // 502.
  nowhere.send("CONNECT no-such-host.invalid:443 HTTP/1.1\r\n" + credentials(r) + "\r\n");
  EXPECT_TRUE(nowhere.read().starts_with("HTTP/1.1 502 ")) << nowhere.read();

  RawClient slow(r.port());
  slow.send("CONNECT " + target + " HTTP/1.1\r\n" + credentials(r) + "\r\nGET /slow HTTP/1.0\r\n\r\n");
  // Makes sure the tunnel is up before the change; otherwise the test might cut a connection that
  // had not started.
  slow.read("200 OK");
  const auto before = std::chrono::steady_clock::now();
  r.bump_changes();
  slow.read();
  // Needed besides the time check, because read() also returns when its 10 s are over.
  EXPECT_TRUE(slow.closed());
  EXPECT_LT(std::chrono::steady_clock::now() - before, 5s) << "the tunnel ends at once";

  RawClient after(r.port());
  after.send("GET http://" + target + "/file HTTP/1.1\r\n" + credentials(r) + "\r\n");
  EXPECT_TRUE(after.read().starts_with("HTTP/1.1 200 OK")) << "new connections are served as before";
}

TEST(LocalRelay, YtDlpDownloadsThroughTheChosenAdapter) {
  if (!fs::exists("/usr/bin/yt-dlp")) GTEST_SKIP() << "yt-dlp is not installed";
  const auto work = fixture::make_temp_folder("tools-relay");
  const auto log = work / "access.log";
  fixture::NginxServer nginx({.server_extra = "access_log " + log.string() + "; location /slow { limit_rate 4k; }"});
  fixture::write_pattern_file(nginx.root() / "clip.mp4", 200000);
  fixture::write_pattern_file(nginx.root() / "slow.mp4", 4 << 20);

  // The loopback interface with a second address stands in for the chosen adapter: every
  // connection the relay makes for the tool leaves from 127.0.0.2.
  net::ResolvedAdapter lo{.label = "lo", .name = "lo", .index = ::if_nametoindex("lo"),
                          .ipv4 = asio::ip::make_address_v4("127.0.0.2"), .ipv6 = std::nullopt, .bind_loopback = true};
  // Comes before the command is built, since the command's environment has to point at the relay.
  proc::set_adapter(net::AdapterChoice::resolved(lo));

  auto command = proc::ytdlp_command("/usr/bin/yt-dlp", {"-o", (work / "%(title)s.%(ext)s").string(), "--no-part"},
                                     nginx.url("/clip.mp4"));
  ASSERT_TRUE(command) << proc::describe(command.error());
  const auto relay = proc::running_relay();
  ASSERT_TRUE(relay);
  // Other users of the machine can usually read a process's arguments, so the token must not
  // appear there; the proxy address is handed over in the environment.
  for (const auto& a : command->args) EXPECT_EQ(a.find(relay->token()), std::string::npos) << "no secret on the command line";
  EXPECT_EQ(command->env.at("https_proxy"), relay->proxy_address());
  // at() throws when the entry is missing, so no_proxy must be listed, but without a value. A list
  // there would tell the tool which hosts to reach directly, past the relay.
  EXPECT_FALSE(command->env.at("no_proxy"));
  const auto out = proc::run_captured(*command, "yt-dlp", 60s);
  ASSERT_TRUE(out) << proc::describe(out.error());
  EXPECT_EQ(fixture::read_text_file(work / "clip.mp4"), fixture::pattern(0, 200000));
  // nginx starts a log line with the client's address, so this text shows that the connection left
  // from the second loopback address.
  EXPECT_NE(fixture::read_text_file(log).find("127.0.0.2 - - "), std::string::npos) << fixture::read_text_file(log);

  // A slow download is cut when the adapter choice changes.
  auto slow = proc::ytdlp_command("/usr/bin/yt-dlp", {"-o", (work / "slow.%(ext)s").string(), "--no-part", "--retries", "0"},
                                  nginx.url("/slow.mp4"));
  // With "--retries 0" yt-dlp doesn't connect again after the cut, which could lift the count of
  // open connections once more.
  ASSERT_TRUE(slow);
  auto running = proc::ToolProcess::spawn(*slow, "yt-dlp");
  ASSERT_TRUE(running);
  // yt-dlp's start (Python and its modules) alone can take many seconds on a loaded machine.
  const auto until = std::chrono::steady_clock::now() + 60s;
  while (relay->open_connections() == 0 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(10ms);
  // Without an open connection here, the later count of 0 would prove nothing.
  ASSERT_GT(relay->open_connections(), 0u);
  proc::set_adapter(net::AdapterChoice{});
  // Polls for up to 500 × 10 ms = 5 s, far less than the roughly 17 minutes that 4 MiB take at 4
  // KiB a second.
  for (int i = 0; i < 500 && relay->open_connections() > 0; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(relay->open_connections(), 0u) << "the tunnels are dropped";
  (*running)->kill_group();
  // The process goes before its folder does, so nothing is still writing there during the removal.
  running->reset();
  fs::remove_all(work);
}

TEST(LocalRelay, GalleryDlFetchesThroughTheRelay) {
  if (!fs::exists("/usr/bin/gallery-dl")) GTEST_SKIP() << "gallery-dl is not installed";
  const auto work = fixture::make_temp_folder("tools-relay-gallery");
  const auto log = work / "access.log";
  fixture::NginxServer nginx({.server_extra = "access_log " + log.string() + ";"});
  fixture::write_pattern_file(nginx.root() / "picture.jpg", 30000);
  net::ResolvedAdapter lo{.label = "lo", .name = "lo", .index = ::if_nametoindex("lo"),
                          .ipv4 = asio::ip::make_address_v4("127.0.0.2"), .ipv6 = std::nullopt, .bind_loopback = true};
  proc::set_adapter(net::AdapterChoice::resolved(lo));
  auto command = proc::gallery_dl_command({"1.25.3", "/usr/bin/gallery-dl"}, {"-D", (work / "out").string()},
                                          nginx.url("/picture.jpg"));
  ASSERT_TRUE(command) << proc::describe(command.error());
  const auto out = proc::run_captured(*command, "gallery-dl", std::chrono::seconds(60));
  // Put back before the assertions, so a failed download doesn't leave the adapter chosen for
  // later tests.
  proc::set_adapter(net::AdapterChoice{});
  ASSERT_TRUE(out) << proc::describe(out.error());
  // gallery-dl names a direct link's file after the address, each version in its own way.
  std::vector<fs::path> saved;
  for (const auto& e : fs::directory_iterator(work / "out")) saved.push_back(e.path());
  // front() below needs an entry, and a second file would mean that the tool saved more than the
  // one picture.
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_TRUE(saved.front().filename().string().ends_with("picture.jpg")) << saved.front();
  EXPECT_TRUE(fixture::file_matches_pattern(saved.front(), 30000));
  EXPECT_NE(fixture::read_text_file(log).find("127.0.0.2 - - "), std::string::npos) << fixture::read_text_file(log);
  fs::remove_all(work);
}

}  // namespace
