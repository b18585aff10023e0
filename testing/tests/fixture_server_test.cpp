/*
 * Starts a FixtureServer inside the test process and compares what a real client receives with
 * what the server was told to send and what it recorded. Most tests are tables whose rows hold a
 * setup and the expected outcome; the answer is registered under a path, fetched with the curl
 * helper get, then checked for status, headers and body. RawClient takes over where the test must
 * control the bytes on the wire or when they are read. The server's byte count is updated on
 * another thread and can lag behind the client, so checks for a nonzero count go through
 * wait_until.
 */
#include "testing/fixture_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include "testing/pattern.h"
#include "testing/tests/http_get.h"

namespace fixture {
namespace {

using namespace std::chrono_literals;
using test::get;
using test::GetOptions;

// Polls `done` until it holds or `limit` passes; for state the server updates on its own thread.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The condition is tested before the deadline, so a state reached during the last sleep still
  // counts, and even a zero limit gets one try.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// A plain blocking socket to 127.0.0.1, for what curl won't do (pipelining, not reading).
class RawClient {
 public:
  // A failed socket or connect isn't thrown; it shows only in connected(), which a test has to
  // check first. The receive buffer is set before connecting because TCP settles its window
  // scaling in the handshake.
  explicit RawClient(std::uint16_t port, int receive_buffer = 0) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    if (receive_buffer > 0) ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~RawClient() { ::close(fd_); }
  bool connected() const { return connected_; }
  // True only when one call took all the data, so a partial send counts as failure. MSG_NOSIGNAL
  // turns a write to a closed connection into an error, where SIGPIPE would end the whole test
  // process.
  bool send(std::string_view data) { return ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(data.size()); }
  // Up to `n` bytes, fewer only at end of stream.
  std::string read(std::size_t n) {
    std::string out;
    char buf[16384];
    while (out.size() < n) {
      // Asking for no more than is still missing leaves later bytes in the socket for the next
      // read. With n = 20000, a first recv of 16384 bytes is followed by one for at most 3616.
      const ssize_t r = ::recv(fd_, buf, std::min(sizeof buf, n - out.size()), 0);
      // An error ends the loop just as end of stream does, so callers see only a short result.
      if (r <= 0) break;
      out.append(buf, static_cast<std::size_t>(r));
    }
    return out;
  }
  // No stream reaches SIZE_MAX bytes, so this returns only when the server closes or the
  // connection fails; on a connection kept open it blocks.
  std::string read_all() { return read(SIZE_MAX); }

 private:
  int fd_;
  bool connected_ = false;
};

constexpr std::uint64_t kSize = 1000;

TEST(FixtureServer, RangesOverHttpAndHttps) {
  struct Case {
    const char* name;
    Resource resource;
    std::string range;
    std::vector<std::string> headers;
    long status;
    std::optional<std::string> content_range;
    std::uint64_t begin, length;  // expected pattern slice
    std::optional<std::string> body = std::nullopt;  // expected body instead of the pattern
  };
  const Resource plain{.size = kSize, .etag = "\"v1\""};
  // Expected slices count from zero, with both ends of a range included: 100-199 is 100 bytes, and
  // "-10" is the last ten of 1000, so it begins at 990. An end past the size is cut to 999, while
  // a start of 1000 lies past the last byte and gets 416. For "hello world", 11 bytes long, "6-"
  // starts at the w and yields "world".
  const Case kCases[] = {
      {"no range", plain, "", {}, 200, std::nullopt, 0, kSize},
      {"closed range", plain, "100-199", {}, 206, "bytes 100-199/1000", 100, 100},
      {"open end", plain, "900-", {}, 206, "bytes 900-999/1000", 900, 100},
      {"suffix", plain, "-10", {}, 206, "bytes 990-999/1000", 990, 10},
      {"end past the size", plain, "990-5000", {}, 206, "bytes 990-999/1000", 990, 10},
      {"start at the size", plain, "1000-", {}, 416, "bytes */1000", 0, 0, ""},
      {"several ranges answered whole", plain, "0-1,5-6", {}, 200, std::nullopt, 0, kSize},
      {"ranges refused", Resource{.size = kSize, .ranges = false}, "100-199", {}, 200, std::nullopt, 0, kSize},
      {"If-Range matches", plain, "100-199", {"If-Range: \"v1\""}, 206, "bytes 100-199/1000", 100, 100},
      {"If-Range stale", plain, "100-199", {"If-Range: \"v0\""}, 200, std::nullopt, 0, kSize},
      {"explicit body", Resource{.body = "hello world"}, "6-", {}, 206, "bytes 6-10/11", 0, 0, "world"},
  };
  for (const bool tls : {false, true}) {
    FixtureServer server(FixtureServer::Options{.tls = tls});
    for (const auto& c : kCases) {
      SCOPED_TRACE(std::string(c.name) + (tls ? " (https)" : " (http)"));
      // The server is shared by all rows of one mode, so this relies on serving the same path
      // again replacing the previous row's resource.
      server.serve("/f", c.resource);
      const auto got = get(server.url("/f"), {.range = c.range, .headers = c.headers, .ca_file = server.ca_file()});
      ASSERT_EQ(got.code, CURLE_OK);
      EXPECT_EQ(got.status, c.status);
      EXPECT_EQ(got.header("Content-Range"), c.content_range);
      // The header is expected on the 416 and the whole-body answers too; only a resource with
      // ranges turned off goes without it.
      EXPECT_EQ(got.header("Accept-Ranges").has_value(), c.resource.ranges);
      if (c.body) {
        EXPECT_EQ(got.body, *c.body);
      } else {
        // matches_pattern gets just an offset and the received bytes, so a body cut short could
        // still match; the length needs its own check.
        EXPECT_EQ(got.body.size(), c.length);
        EXPECT_TRUE(matches_pattern(c.begin, got.body));
      }
    }
  }
}

TEST(FixtureServer, HeadSendsHeadersOnly) {
  FixtureServer server;
  server.serve("/f", {.size = kSize, .etag = "\"e\"", .last_modified = "Tue, 01 Oct 2024 10:00:00 GMT",
                      .headers = {{"Content-Disposition", "attachment; filename=\"a.bin\""}}});
  const auto got = get(server.url("/f"), {.head = true});
  ASSERT_EQ(got.code, CURLE_OK);
  EXPECT_EQ(got.status, 200);
  // A HEAD answer declares the length a GET would have, 1000, though no body byte may follow; the
  // zero byte count below confirms that from the server's side.
  EXPECT_EQ(got.header("Content-Length"), "1000");
  EXPECT_EQ(got.header("ETag"), "\"e\"");
  EXPECT_EQ(got.header("Last-Modified"), "Tue, 01 Oct 2024 10:00:00 GMT");
  EXPECT_EQ(got.header("Content-Disposition"), "attachment; filename=\"a.bin\"");
  EXPECT_EQ(got.body, "");
  EXPECT_EQ(server.body_bytes_sent(), 0u);
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].method, "HEAD");
}

TEST(FixtureServer, FixedAnswers) {
  struct Case {
    const char* name;
    std::function<void(FixtureServer&)> setup;
    long status;
    // A header paired with nullopt must be absent, since the lookup's optional is compared as a
    // whole. A body of nullopt below means the body isn't checked.
    std::vector<std::pair<std::string, std::optional<std::string>>> headers;
    std::optional<std::string> body = std::nullopt;
  };
  const Case kCases[] = {
      {"redirect", [](FixtureServer& s) { s.redirect("/f", 302, "/elsewhere"); }, 302, {{"Location", "/elsewhere"}}},
      {"refuse with Retry-After", [](FixtureServer& s) { s.refuse("/f", 503, "7"); }, 503, {{"Retry-After", "7"}}},
      {"refuse without Retry-After", [](FixtureServer& s) { s.refuse("/f", 403); }, 403, {{"Retry-After", std::nullopt}}},
      {"reply", [](FixtureServer& s) { s.reply("/f", {201, {{"X-Made", "1"}}, "made"}); }, 201, {{"X-Made", "1"}}, "made"},
      {"reply shadows the resource", [](FixtureServer& s) { s.serve("/f", {.size = 10}); s.refuse("/f", 429, "1"); }, 429, {}},
      {"unknown path", [](FixtureServer&) {}, 404, {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // A new server for each row keeps one row's replies from answering the next row's request.
    FixtureServer server;
    c.setup(server);
    const auto got = get(server.url("/f"));
    ASSERT_EQ(got.code, CURLE_OK);
    EXPECT_EQ(got.status, c.status);
    for (const auto& [name, value] : c.headers) {
      EXPECT_EQ(got.header(name), value) << name;
    }
    if (c.body) {
      EXPECT_EQ(got.body, *c.body);
    }
  }
}

TEST(FixtureServer, ReplyTimesThenResource) {
  FixtureServer server;
  server.serve("/f", {.size = kSize});
  // Limited replies queue up in the order they were added and are used before the resource: two
  // 429s, one 503, then 200 for the remaining two of the five requests.
  server.refuse("/f", 429, "1", 2);
  server.refuse("/f", 503, std::nullopt, 1);
  const auto handle = test::make_handle();
  std::vector<long> statuses;
  for (int i = 0; i < 5; ++i) statuses.push_back(get(handle.get(), server.url("/f")).status);
  EXPECT_EQ(statuses, (std::vector<long>{429, 429, 503, 200, 200}));
  // One handle lets curl reuse its connection, so a count of 1 shows that the refusals left it
  // open.
  EXPECT_EQ(server.connections(), 1u);
}

TEST(FixtureServer, RedirectFollowed) {
  FixtureServer server;
  server.serve("/f", {.size = kSize});
  server.redirect("/old", 301, server.url("/f"));
  // The query plays no part in finding the path, so "/old?x=1" meets the redirect set for "/old",
  // yet the recorded target keeps it.
  const auto got = get(server.url("/old?x=1"), {.follow = true});
  ASSERT_EQ(got.code, CURLE_OK);
  EXPECT_EQ(got.status, 200);
  EXPECT_TRUE(matches_pattern(0, got.body));
  const auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].target, "/old?x=1");
  EXPECT_EQ(reqs[1].target, "/f");
  EXPECT_EQ(reqs[1].header("host"), "127.0.0.1:" + std::to_string(server.port()));
}

TEST(FixtureServer, BodyFaults) {
  constexpr std::uint64_t kBig = 200'000;
  struct Case { const char* name; Resource resource; CURLcode code; std::uint64_t received; };
  // Without chunking curl notices a cut from the declared length: 200,001 promised and 200,000
  // sent is a partial file, while a declared 1000 makes it stop there content. With chunking it
  // needs the closing zero-size chunk, so dropping at the very end fails although all 200,000
  // bytes arrived.
  const Case kCases[] = {
      {"drop after", {.size = kBig, .drop_after = 5000}, CURLE_PARTIAL_FILE, 5000},
      {"drop after, chunked", {.size = kBig, .drop_after = 5000, .chunked = true}, CURLE_PARTIAL_FILE, 5000},
      {"drop at the end, chunked", {.size = kBig, .drop_after = kBig, .chunked = true}, CURLE_PARTIAL_FILE, kBig},
      {"declared longer", {.size = kBig, .declared_length = kBig + 1}, CURLE_PARTIAL_FILE, kBig},
      {"declared shorter", {.size = kBig, .declared_length = 1000}, CURLE_OK, 1000},
      {"chunked", {.size = kBig, .chunked = true}, CURLE_OK, kBig},
      {"trickle", {.size = kBig, .trickle_bytes = 20'000, .trickle_interval = 2ms}, CURLE_OK, kBig},
      {"trickle, chunked", {.size = kBig, .chunked = true, .trickle_bytes = 30'000, .trickle_interval = 1ms}, CURLE_OK, kBig},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    FixtureServer server;
    server.serve("/f", c.resource);
    const auto got = get(server.url("/f"));
    EXPECT_EQ(got.code, c.code) << curl_easy_strerror(got.code);
    EXPECT_EQ(got.body.size(), c.received);
    EXPECT_TRUE(matches_pattern(0, got.body));
    EXPECT_EQ(got.header("Transfer-Encoding").has_value(), c.resource.chunked);
    if (!c.resource.declared_length) {  // a short declaration leaves the rest to a closed socket
      // This is 5,000 for the early drops and 200,000 for the rest. The chunked rows expect the
      // same figures, so chunk sizes and line ends must stay out of the count.
      const auto sent = std::min(kBig, c.resource.drop_after.value_or(kBig));
      EXPECT_TRUE(wait_until([&] { return server.body_bytes_sent() == sent; })) << server.body_bytes_sent();
    }
  }
}

TEST(FixtureServer, CountsConnections) {
  struct Case { const char* name; bool reuse; std::size_t connections; };
  const Case kCases[] = {{"one handle keeps the connection", true, 1}, {"new handle each time", false, 3}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    FixtureServer server;
    server.serve("/f", {.size = kSize});
    const auto shared = test::make_handle();
    for (int i = 0; i < 3; ++i) {
      const auto got = c.reuse ? get(shared.get(), server.url("/f")) : get(server.url("/f"));
      ASSERT_EQ(got.code, CURLE_OK);
    }
    EXPECT_EQ(server.connections(), c.connections);
    EXPECT_EQ(server.requests().size(), 3u);
    // Waiting for the full 3000 bytes also matters for the reset below: a late addition after it
    // would leave the counter above zero.
    EXPECT_TRUE(wait_until([&] { return server.body_bytes_sent() == 3 * kSize; })) << server.body_bytes_sent();
    server.reset_counters();
    EXPECT_EQ(server.connections(), 0u);
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(server.body_bytes_sent(), 0u);
  }
}

TEST(FixtureServer, PipelinedRequestsWithBodies) {
  FixtureServer server;
  server.serve("/a", {.body = "A"});
  server.reply("/b", {201, {}, "B"});
  RawClient client(server.port());
  ASSERT_TRUE(client.connected());
  // All four requests go out in one send, so the server must find the exact end of each body to
  // see where the next request begins. The PUT's chunks of 3 and 2 bytes join to "abcde", with the
  // ";ext=1" extension ignored.
  ASSERT_TRUE(client.send(
      "GET /a HTTP/1.1\r\nHost: x\r\n\r\n"
      "POST /b HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello"
      "PUT /b HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n2;ext=1\r\nde\r\n0\r\n\r\n"
      "GET /a HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
  const std::string answer = client.read_all();  // ends when the server closes after the last
  std::vector<std::string> status_lines;
  // This scan takes any "HTTP/1.1 " as the start of an answer, which works because the bodies, "A"
  // and "B", can't contain it.
  for (std::size_t at = answer.find("HTTP/1.1 "); at != std::string::npos; at = answer.find("HTTP/1.1 ", at + 1))
    status_lines.push_back(answer.substr(at, answer.find("\r\n", at) - at));
  EXPECT_EQ(status_lines, (std::vector<std::string>{"HTTP/1.1 200 OK", "HTTP/1.1 201 Created", "HTTP/1.1 201 Created",
                                                    "HTTP/1.1 200 OK"}));
  const auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 4u);
  EXPECT_EQ(reqs[1].method, "POST");
  EXPECT_EQ(reqs[1].body, "hello");
  EXPECT_EQ(reqs[2].method, "PUT");
  EXPECT_EQ(reqs[2].body, "abcde");
  // The request spelled it "Connection"; the upper-case lookup checks that header names are
  // matched without regard to case.
  EXPECT_EQ(reqs[3].header("CONNECTION"), "close");
  EXPECT_EQ(server.connections(), 1u);
}

TEST(FixtureServer, PostThroughCurl) {
  FixtureServer server;
  server.reply("/form", {200, {}, "ok"});
  const std::string big(100'000, 'x');  // large enough for curl to ask for 100-continue
  const auto got = get(server.url("/form"), {.post = big});
  ASSERT_EQ(got.code, CURLE_OK);
  EXPECT_EQ(got.body, "ok");
  // The upload must be recorded as a single request with its 100,000 bytes in one piece, however
  // many reads they took to arrive.
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].body, big);
}

TEST(FixtureServer, RawAnswers) {
  struct Case { const char* name; std::string bytes; CURLcode code; std::string body; };
  const Case kCases[] = {
      {"whole answer", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabc", CURLE_OK, "abc"},
      {"answer cut short", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", CURLE_PARTIAL_FILE, "abc"},
      {"not HTTP (curl refuses it as HTTP/0.9)", "garbage\r\n\r\n", CURLE_UNSUPPORTED_PROTOCOL, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    FixtureServer server;
    std::string seen_target;
    server.raw("/r", [&](const RecordedRequest& req) {
      // The target is stored before the bytes are handed back for sending, so it is set by the
      // time curl has an answer to report on.
      seen_target = req.target;
      return c.bytes;
    });
    const auto got = get(server.url("/r?q=1"));
    EXPECT_EQ(got.code, c.code) << curl_easy_strerror(got.code);
    EXPECT_EQ(got.body, c.body);
    EXPECT_EQ(seen_target, "/r?q=1");
  }
}

TEST(FixtureServer, TlsTrust) {
  FixtureServer server(FixtureServer::Options{.tls = true});
  server.serve("/f", {.size = kSize});
  const std::string port = std::to_string(server.port());
  struct Case { const char* name; std::string url; bool trust; CURLcode code; };
  const Case kCases[] = {
      {"by address", server.url("/f"), true, CURLE_OK},
      {"by name", "https://localhost:" + port + "/f", true, CURLE_OK},
      {"untrusted", server.url("/f"), false, CURLE_PEER_FAILED_VERIFICATION},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto got = get(c.url, {.ca_file = c.trust ? server.ca_file() : std::filesystem::path(),
                                 .resolve = {"localhost:" + port + ":127.0.0.1"}});
    EXPECT_EQ(got.code, c.code) << curl_easy_strerror(got.code);
    if (c.code == CURLE_OK) {
      EXPECT_TRUE(matches_pattern(0, got.body) && got.body.size() == kSize);
    }
  }
  EXPECT_TRUE(server.url("/f").starts_with("https://127.0.0.1:"));
}

// A client that stops reading holds the server back: body_bytes_sent counts what the socket took.
TEST(FixtureServer, SlowReaderHoldsBackTheBody) {
  // 256 MiB, far more than the socket buffers of both ends are expected to hold, so the server
  // can't finish while the client isn't reading.
  constexpr std::uint64_t kHuge = 256ull << 20;
  // Held by pointer so the test can destroy the server while the client is still connected; as a
  // plain local it would outlive the client, which is declared later.
  auto server = std::make_unique<FixtureServer>();
  server->serve("/f", {.size = kHuge});
  RawClient client(server->port(), 64 * 1024);
  ASSERT_TRUE(client.connected());
  ASSERT_TRUE(client.send("GET /f HTTP/1.1\r\nHost: x\r\n\r\n"));

  std::uint64_t last = 0;
  int still = 0;
  ASSERT_TRUE(wait_until([&] {  // settled: unchanged over 20 polls
    const auto now = server->body_bytes_sent();
    // A zero count doesn't qualify as settled, or the wait could end before the body had started.
    // Twenty unchanged polls, 5 ms apart, make about 100 ms of standstill.
    still = (now == last && now > 0) ? still + 1 : 0;
    last = now;
    return still >= 20;
  }));
  // The bound is 64 MiB. A server that counted bytes as it queued them, without regard to the
  // socket, would go past it.
  EXPECT_LT(last, kHuge / 4);

  const std::string head = client.read(200);  // head plus the start of the body
  // If the blank line isn't within the first 200 bytes, npos + 4 wraps round to 3. A real match
  // gives at least 4, so the assertion below tells the two apart.
  const auto body_at = head.find("\r\n\r\n") + 4;
  ASSERT_NE(body_at, std::string::npos + 4);
  // Going 8 MiB past the point where the server stalled can succeed only if it resumes sending
  // once the client reads.
  const std::uint64_t more = last + (8u << 20);
  // Body bytes that came along with the head are counted first: if the head took 120 of the 200
  // bytes, 80 belong to the body and the second read asks for 80 fewer.
  const std::string body = head.substr(body_at) + client.read(more - (head.size() - body_at));
  EXPECT_EQ(body.size(), more);
  EXPECT_TRUE(matches_pattern(0, body));
  // At least, not exactly: as the client drains the socket the server refills it, so its count may
  // run ahead of what was read.
  EXPECT_TRUE(wait_until([&] { return server->body_bytes_sent() >= more; }));
  server.reset();  // stops with a write still pending
}

}  // namespace
}  // namespace fixture
