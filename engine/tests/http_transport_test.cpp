#include "engine/http/internal/http_transport.h"
#include "engine/http/internal/transfer.h"

#include "core/runtime.h"
#include "testing/fixture_server.h"
#include "testing/nginx.h"
#include "testing/pattern.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <thread>
#include <tuple>

namespace {

using namespace std::chrono_literals;

struct Body {
  std::uint64_t size = 0;
  bool matches = true;  // every byte so far is the pattern from `first_offset`
  std::optional<http::Error> error;
};

// Reads an answer to its end, checking the bytes against the pattern without keeping them.
asio::awaitable<Body> read_body(http::Response& response, rt::CancelToken token, std::uint64_t first_offset = 0) {
  Body body;
  for (;;) {
    auto chunk = co_await response.next_chunk(token);
    if (!chunk) {
      body.error = chunk.error();
      co_return body;
    }
    if (!*chunk) co_return body;
    body.matches = body.matches && fixture::matches_pattern(first_offset + body.size, **chunk);
    body.size += (*chunk)->size();
  }
}

struct Exchange {
  http::Result<int> status = std::unexpected(http::Error{});
  std::vector<http::Header> headers;
  http::ConnectionInfo connection;
  Body body;
};

// One request through `client`, read to its end.
Exchange exchange(rt::Runtime& runtime, http::Client& client, http::Request request, std::uint64_t first_offset = 0) {
  rt::CancelToken token;
  auto run = [&]() -> asio::awaitable<Exchange> {
    Exchange ex;
    auto response = co_await client.send(std::move(request), token);
    if (!response) {
      ex.status = std::unexpected(response.error());
      co_return ex;
    }
    ex.status = response->status();
    ex.headers = response->headers();
    ex.connection = response->connection();
    ex.body = co_await read_body(*response, token, first_offset);
    co_return ex;
  };
  return rt::block_on(runtime, run()).value();
}

std::shared_ptr<http::Client> make_client(rt::Runtime& runtime, http::ClientConfig config = {}) {
  auto client = http::Client::create(runtime, std::move(config));
  EXPECT_TRUE(client.has_value());
  return *client;
}

// The answer to a GET of `url` with the first piece of its body; nothing (and a failure) when
// either did not come.
struct Begun {
  http::Response response;
  std::string first;
};
asio::awaitable<std::optional<Begun>> begin_body(http::Client& client, std::string url, rt::CancelToken token = {}) {
  http::Request request{.url = std::move(url)};
  auto response = co_await client.send(std::move(request), token);
  EXPECT_TRUE(response.has_value());
  if (!response) co_return std::nullopt;
  auto first = co_await response->next_chunk(token);
  EXPECT_TRUE(first.has_value() && first->has_value());
  if (!first || !*first) co_return std::nullopt;
  co_return Begun{std::move(*response), std::move(**first)};
}

// A body write that only counts the bytes into `written`.
http::Response::BodyWrite counted_in(std::atomic<std::uint64_t>& written) {
  return [&written](std::uint64_t, std::string_view bytes) {
    written += bytes.size();
    return std::error_code{};
  };
}

std::optional<std::string> header_of(const std::vector<http::Header>& headers, std::string_view name) {
  for (const auto& h : headers) {
    if (h.name.size() == name.size() &&
        std::equal(h.name.begin(), h.name.end(), name.begin(),
                   [](char a, char b) { return std::tolower(a) == std::tolower(b); }))
      return h.value;
  }
  return std::nullopt;
}

class HttpTransport : public ::testing::Test {
 protected:
  rt::Runtime runtime_;
  fixture::FixtureServer server_;
};

TEST_F(HttpTransport, RangesAndWholeAnswers) {
  server_.serve("/file", {.size = 1 << 20});
  server_.serve("/no-ranges", {.size = 1 << 20, .ranges = false});
  auto client = make_client(runtime_);

  struct Case {
    const char* name;
    const char* path;
    const char* range;
    int status;
    std::uint64_t first, size;
    std::optional<std::string> content_range;
  };
  const Case cases[] = {
      {"whole", "/file", nullptr, 200, 0, 1 << 20, std::nullopt},
      {"middle", "/file", "bytes=1000-1999", 206, 1000, 1000, "bytes 1000-1999/1048576"},
      {"open end", "/file", "bytes=1048000-", 206, 1048000, 576, "bytes 1048000-1048575/1048576"},
      {"refused range", "/no-ranges", "bytes=1000-1999", 200, 0, 1 << 20, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    http::Request request{.url = server_.url(c.path)};
    if (c.range) request.headers.push_back({"Range", c.range});
    auto ex = exchange(runtime_, *client, request, c.first);
    ASSERT_TRUE(ex.status.has_value()) << ex.status.error().message;
    EXPECT_EQ(*ex.status, c.status);
    EXPECT_EQ(header_of(ex.headers, "Content-Range"), c.content_range);
    EXPECT_FALSE(ex.body.error.has_value());
    EXPECT_EQ(ex.body.size, c.size);
    EXPECT_TRUE(ex.body.matches) << "the bytes are the file's bytes at the range's offsets";
  }
  EXPECT_EQ(server_.connections(), 1u) << "one kept-alive connection serves every request";
  auto again = exchange(runtime_, *client, {.url = server_.url("/file"), .headers = {{"Range", "bytes=0-0"}}});
  EXPECT_FALSE(again.connection.new_connection) << "a pooled connection is reported as reused";
}

TEST_F(HttpTransport, SlowReaderHoldsTheServerBack) {
  // 256 MiB would be read into memory in a fraction of a second if the transfer were not paused.
  constexpr std::uint64_t kSize = 256ull << 20;
  server_.serve("/big", {.size = kSize});
  auto client = make_client(runtime_, {.buffer_limit = 256 << 10});
  auto run = [&]() -> asio::awaitable<std::pair<Body, std::uint64_t>> {
    http::Request request{.url = server_.url("/big")};
    auto response = co_await client->send(std::move(request), {});
    EXPECT_TRUE(response.has_value());
    auto first = co_await response->next_chunk({});
    EXPECT_TRUE(first.has_value() && first->has_value());
    co_await rt::sleep_for(300ms);  // the reader is busy elsewhere
    const std::uint64_t sent_while_idle = server_.body_bytes_sent();
    Body rest = co_await read_body(*response, {}, (*first)->size());
    rest.size += (*first)->size();
    co_return std::pair{rest, sent_while_idle};
  };
  auto [body, sent_while_idle] = rt::block_on(runtime_, run()).value();
  EXPECT_LT(sent_while_idle, 32ull << 20) << "socket buffers plus our limit, not the whole body";
  EXPECT_FALSE(body.error.has_value());
  EXPECT_EQ(body.size, kSize);
  EXPECT_TRUE(body.matches);
}

// A body written by the client itself: each byte at its offset, held back by a reader that does
// not count them, and handed over as pieces again once the writing stops.
TEST_F(HttpTransport, WrittenBodiesGoToTheirOffsetsAndWaitForTheirReader) {
  constexpr std::uint64_t kSize = 64ull << 20;
  server_.serve("/big", {.size = kSize});
  auto client = make_client(runtime_, {.buffer_limit = 256 << 10});
  std::string image(kSize, '\0');
  std::atomic<std::uint64_t> end{0};  // where the last write ended
  std::atomic<int> writes{0};
  auto run = [&]() -> asio::awaitable<void> {
    auto begun = co_await begin_body(*client, server_.url("/big"));
    if (!begun) co_return;
    http::Response& response = begun->response;
    const std::string& first = begun->first;
    std::uint64_t counted = first.size();
    image.replace(0, counted, first);
    const auto write = [&](std::uint64_t offset, std::string_view bytes) {
      image.replace(offset, bytes.size(), bytes);
      end = offset + bytes.size();
      ++writes;
      return std::error_code{};
    };
    EXPECT_FALSE(response.write_body_to(counted, write));
    co_await rt::sleep_for(300ms);  // the reader is busy elsewhere
    EXPECT_LT(server_.body_bytes_sent(), 32ull << 20) << "bytes written and not counted hold the answer back";
    while (counted < kSize / 2) {
      auto written = co_await response.next_written({});
      EXPECT_TRUE(written.has_value() && *written > 0);
      if (!written || *written == 0) co_return;
      counted += *written;
      EXPECT_LE(counted, end.load());
    }
    response.stop_writing();
    const int writes_at_stop = writes;
    // The rest comes as pieces again (bytes gathered for a write and not yet written are dropped).
    std::uint64_t rest = 0;
    for (;;) {
      auto chunk = co_await response.next_chunk({});
      EXPECT_TRUE(chunk.has_value());
      if (!chunk || !*chunk) break;
      rest += (*chunk)->size();
    }
    EXPECT_EQ(writes.load(), writes_at_stop) << "nothing is written once the writing has stopped";
    EXPECT_GT(rest, 0u);
    EXPECT_LE(end.load() + rest, kSize);
    image.resize(counted);
  };
  rt::block_on(runtime_, run()).value();
  EXPECT_GE(image.size(), kSize / 2);
  EXPECT_TRUE(fixture::matches_pattern(0, image)) << "every counted byte was written at its offset";
}

// Writing stopped while written bytes wait uncounted: the reader was woken for them, and maybe the
// answer paused for them, so the pieces that follow must still wake it and come through.
TEST_F(HttpTransport, PiecesComeAfterWritingStopsWithBytesUncounted) {
  constexpr std::uint64_t kSize = 8ull << 20;
  struct Case {
    const char* name;
    std::size_t buffer_limit;
    // Without: the writes go on until they pause the answer. With: the server stops there until
    // the writing has stopped, and every byte before it has been written by then.
    std::optional<std::uint64_t> hold_at;
  };
  const Case cases[] = {
      {"the answer paused for the written bytes", 256 << 10, std::nullopt},
      {"a hand-over announced, the answer running", 1 << 20, 768 << 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fixture::FixtureServer server;
    server.serve("/big", {.size = kSize, .hold_at = c.hold_at});
    auto client = make_client(runtime_, {.buffer_limit = c.buffer_limit});
    std::atomic<std::uint64_t> written{0};
    rt::CancelToken gave_up;  // a reader never woken fails the case instead of hanging it
    rt::CancelToken done;
    auto watchdog = rt::spawn(runtime_, [gave_up, done]() -> asio::awaitable<void> {
      if (co_await rt::sleep_for(10s, done)) gave_up.cancel();
    });
    auto run = [&]() -> asio::awaitable<void> {
      auto begun = co_await begin_body(*client, server.url("/big"), gave_up);
      if (!begun) co_return;
      http::Response& response = begun->response;
      const std::uint64_t before = begun->first.size();
      EXPECT_FALSE(response.write_body_to(before, counted_in(written)));
      const auto settled = [&] {
        return c.hold_at ? before + written >= *c.hold_at : written >= c.buffer_limit;
      };
      while (!settled() && !gave_up.is_cancelled()) co_await rt::sleep_for(1ms);
      EXPECT_TRUE(settled()) << "the bytes before the stop were written";
      response.stop_writing();
      if (c.hold_at) server.release_hold();
      const std::uint64_t at = before + written;
      std::string rest;
      for (;;) {
        auto chunk = co_await response.next_chunk(gave_up);
        EXPECT_TRUE(chunk.has_value()) << "the reader was never woken for the pieces after the stop";
        if (!chunk || !*chunk) break;
        rest += **chunk;
      }
      // Bytes gathered for the next write when it stopped are dropped: less than one write's worth.
      EXPECT_LE(at + rest.size(), kSize);
      EXPECT_GT(at + rest.size() + c.buffer_limit / 2, kSize);
      EXPECT_TRUE(fixture::matches_pattern(kSize - rest.size(), rest)) << "the pieces are the body's end";
    };
    rt::block_on(runtime_, run()).value();
    done.cancel();
    watchdog.join_blocking().value();
  }
}

// Bytes gathered for a write while the reader is woken for earlier ones are written and counted
// after the hand-over wait, not only once the server sends again.
TEST_F(HttpTransport, GatheredBytesAreWrittenWhileTheServerIsQuiet) {
  constexpr std::uint64_t kPiece = 64 << 10;
  constexpr std::uint64_t kQuietAt = 5 * kPiece;
  server_.serve("/slow", {.size = 8ull << 20, .trickle_bytes = kPiece, .trickle_interval = 20ms, .hold_at = kQuietAt});
  auto client = make_client(runtime_, {.buffer_limit = 1 << 20});
  std::atomic<std::uint64_t> written{0};
  auto run = [&]() -> asio::awaitable<void> {
    auto begun = co_await begin_body(*client, server_.url("/slow"));
    if (!begun) co_return;
    http::Response& response = begun->response;
    const std::uint64_t before = begun->first.size();
    EXPECT_FALSE(response.write_body_to(before, counted_in(written)));
    // The reader counts nothing meanwhile: it was woken for the first write and has not come.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (before + written < kQuietAt && std::chrono::steady_clock::now() < deadline) co_await rt::sleep_for(1ms);
    EXPECT_EQ(before + written, kQuietAt) << "bytes that came before the server went quiet were written";
    std::uint64_t counted = before;
    while (counted < before + written) {
      auto got = co_await response.next_written({});
      EXPECT_TRUE(got.has_value() && *got > 0);
      if (!got || *got == 0) break;
      counted += *got;
    }
    EXPECT_EQ(counted, kQuietAt);
    server_.release_hold();
  };
  rt::block_on(runtime_, run()).value();
}

// A write that fails ends the body: the reader learns the system's error, and nothing more is
// written.
TEST_F(HttpTransport, AFailedWriteEndsTheBody) {
  constexpr std::uint64_t kSize = 16ull << 20;
  server_.serve("/big", {.size = kSize});
  auto client = make_client(runtime_, {.buffer_limit = 256 << 10});
  std::atomic<std::uint64_t> taken{0};
  auto run = [&]() -> asio::awaitable<void> {
    http::Request request{.url = server_.url("/big")};
    auto response = co_await client->send(std::move(request), {});
    EXPECT_TRUE(response.has_value());
    if (!response) co_return;
    const auto write = [&](std::uint64_t, std::string_view bytes) {
      if (taken >= (1u << 20)) return std::make_error_code(std::errc::no_space_on_device);
      taken += bytes.size();
      return std::error_code{};
    };
    EXPECT_FALSE(response->write_body_to(0, write));
    std::uint64_t counted = 0;
    for (;;) {
      auto written = co_await response->next_written({});
      if (!written) break;
      EXPECT_GT(*written, 0u) << "the body did not end at its end";
      if (*written == 0) co_return;
      counted += *written;
    }
    EXPECT_EQ(counted, taken.load());
    EXPECT_EQ(response->write_error(), std::make_error_code(std::errc::no_space_on_device));
  };
  rt::block_on(runtime_, run()).value();
  EXPECT_LT(server_.body_bytes_sent(), kSize);
}

// Writing that begins while the client places a piece it found no writing for: that piece is
// written first, at the offset given, and every later one at its own offset after it.
TEST_F(HttpTransport, WritingThatBeginsWhileAPieceIsPlacedStartsWithThatPiece) {
  constexpr std::uint64_t kSize = 2ull << 20;
  server_.serve("/big", {.size = kSize});
  std::promise<void> placing;
  std::promise<void> went_on;
  std::atomic<bool> first{true};
  http::ClientConfig config{.buffer_limit = 256 << 10};
  // The first piece holds the client's thread just after its place was chosen, until the writing
  // has begun (or the test has given up).
  config.piece_placed = [&first, &placing, go_on = went_on.get_future().share()] {
    if (!first.exchange(false)) return;
    placing.set_value();
    go_on.wait_for(10s);
  };
  auto client = make_client(runtime_, config);
  auto send = [&]() -> asio::awaitable<http::Result<http::Response>> {
    http::Request request{.url = server_.url("/big")};
    co_return co_await client->send(std::move(request), {});
  };
  auto response = rt::block_on(runtime_, send()).value();
  ASSERT_TRUE(response.has_value());
  const bool held = placing.get_future().wait_for(10s) == std::future_status::ready;
  std::string image(kSize, '\0');
  const auto write = [&image](std::uint64_t offset, std::string_view bytes) {
    image.replace(offset, bytes.size(), bytes);
    return std::error_code{};
  };
  EXPECT_FALSE(response->write_body_to(0, write));
  went_on.set_value();
  ASSERT_TRUE(held) << "the client never placed a piece";
  auto count = [&]() -> asio::awaitable<std::uint64_t> {
    std::uint64_t counted = 0;
    for (;;) {
      auto written = co_await response->next_written({});
      EXPECT_TRUE(written.has_value());
      if (!written || *written == 0) co_return counted;
      counted += *written;
    }
  };
  EXPECT_EQ(rt::block_on(runtime_, count()).value(), kSize) << "every byte of the body was written and counted";
  EXPECT_EQ(image.size(), kSize);
  EXPECT_TRUE(fixture::matches_pattern(0, image)) << "every byte was written at its offset";
}

TEST_F(HttpTransport, AnswersPausedInTurnOnOneClientAllComeThrough) {
  // One reader takes a piece of each answer in turn, so the others fill up and pause again and
  // again on their own sockets; every answer must still come whole, and the connections they
  // leave in the pool must serve the next requests.
  constexpr std::uint64_t kSize = 16ull << 20;
  constexpr int kAnswers = 4;
  server_.serve("/big", {.size = kSize});
  auto client = make_client(runtime_, {.buffer_limit = 64 << 10});
  auto run = [&]() -> asio::awaitable<std::vector<Body>> {
    std::vector<http::Response> responses;
    for (int i = 0; i < kAnswers; ++i) {
      http::Request request{.url = server_.url("/big")};
      auto response = co_await client->send(std::move(request), {});
      if (!response) co_return std::vector<Body>{};
      responses.push_back(std::move(*response));
    }
    std::vector<Body> bodies(kAnswers);
    std::vector<bool> ended(kAnswers, false);
    for (int open = kAnswers; open > 0;) {
      for (int i = 0; i < kAnswers; ++i) {
        if (ended[i]) continue;
        auto chunk = co_await responses[i].next_chunk({});
        if (!chunk || !*chunk) {
          if (!chunk) bodies[i].error = chunk.error();
          ended[i] = true;
          --open;
          continue;
        }
        bodies[i].matches = bodies[i].matches && fixture::matches_pattern(bodies[i].size, **chunk);
        bodies[i].size += (*chunk)->size();
      }
    }
    co_return bodies;
  };
  const auto bodies = rt::block_on(runtime_, run()).value();
  ASSERT_EQ(bodies.size(), static_cast<std::size_t>(kAnswers));
  for (const auto& body : bodies) {
    EXPECT_FALSE(body.error.has_value());
    EXPECT_EQ(body.size, kSize);
    EXPECT_TRUE(body.matches);
  }
  for (int i = 0; i < kAnswers; ++i) {
    auto again = exchange(runtime_, *client, {.url = server_.url("/big"), .headers = {{"Range", "bytes=0-99999"}}});
    EXPECT_EQ(again.status.value_or(0), 206);
    EXPECT_EQ(again.body.size, 100'000u);
    EXPECT_TRUE(again.body.matches);
  }
}

TEST_F(HttpTransport, SmallAnswersComeThroughSmallBuffersLongOnesThroughLarge) {
  // An answer whose length is known to be small pauses at a small limit, so a reader that is late
  // never has more than a few hundred KiB of it waiting; a long one may hold the client's limit.
  // Both must come whole while the reader takes a piece of each in turn.
  constexpr std::uint64_t kSize = 12ull << 20;
  constexpr std::size_t kSmallHeld = 320 << 10;  // twice the small limit and one small socket read
  server_.serve("/file", {.size = kSize});
  auto client = make_client(runtime_, {.buffer_limit = 2 << 20});
  struct Case {
    const char* name;
    std::vector<http::Header> headers;
    std::uint64_t size;
    bool small;
  };
  const std::vector<Case> cases = {
      {"small range", {{"Range", "bytes=100000-1148575"}}, 1'048'576, true},
      {"long range", {{"Range", "bytes=0-8388607"}}, 8'388'608, false},
      {"whole long file", {}, kSize, false},
  };
  struct Seen {
    Body body;
    std::size_t largest = 0;
  };
  auto run = [&]() -> asio::awaitable<std::vector<Seen>> {
    std::vector<http::Response> responses;
    for (const auto& c : cases) {
      http::Request request{.url = server_.url("/file"), .headers = c.headers};
      auto response = co_await client->send(std::move(request), {});
      if (!response) co_return std::vector<Seen>{};
      responses.push_back(std::move(*response));
    }
    std::vector<Seen> seen(cases.size());
    const std::vector<std::uint64_t> offsets = {100000, 0, 0};
    std::vector<bool> ended(cases.size(), false);
    for (std::size_t open = cases.size(); open > 0;) {
      for (std::size_t i = 0; i < cases.size(); ++i) {
        if (ended[i]) continue;
        // The reader is slow: the answers fill up to their limits before each turn.
        co_await rt::sleep_for(std::chrono::milliseconds(2));
        auto chunk = co_await responses[i].next_chunk({});
        if (!chunk || !*chunk) {
          if (!chunk) seen[i].body.error = chunk.error();
          ended[i] = true;
          --open;
          continue;
        }
        seen[i].body.matches =
            seen[i].body.matches && fixture::matches_pattern(offsets[i] + seen[i].body.size, **chunk);
        seen[i].body.size += (*chunk)->size();
        seen[i].largest = std::max(seen[i].largest, (*chunk)->size());
      }
    }
    co_return seen;
  };
  const auto seen = rt::block_on(runtime_, run()).value();
  ASSERT_EQ(seen.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_FALSE(seen[i].body.error.has_value());
    EXPECT_EQ(seen[i].body.size, cases[i].size);
    EXPECT_TRUE(seen[i].body.matches);
    if (cases[i].small) {
      EXPECT_LE(seen[i].largest, kSmallHeld);
    } else {
      EXPECT_GT(seen[i].largest, kSmallHeld);
    }
  }
}

// Where receiving pauses: at the limit while the reader takes the body in pieces; while the
// client writes it to a file, at the client's own limit, which a small answer's lower one for
// bytes held in memory does not lower.
TEST(HttpTransportPause, WhereAnAnswerPauses) {
  struct Case {
    const char* name;
    bool writing;
    std::size_t want;
  };
  // A small answer of a client whose limit is 768 KiB: 128 KiB held.
  const Case cases[] = {
      {"read in pieces", false, 128 << 10},
      {"written by the client", true, 768 << 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    http::detail::Transfer t;
    t.limit = 128 << 10;
    t.written_limit = 768 << 10;
    if (c.writing) t.write = std::make_shared<const http::Response::BodyWrite>();
    EXPECT_EQ(t.pause_at(), c.want);
  }
}

// The room a body buffer is made with while the reader has not taken the answer over: a long
// answer to a download's first request (its reads small, its length unknown when it was asked)
// fills the client's limit before a reader on the reading thread can run, and gets that room at
// the first piece instead of growing into it through copies; every other answer starts at a
// hand-over's room and doubles.
TEST(HttpTransportBodyRoom, ALongFirstAnswerGetsTheLimitsRoomAtOnce) {
  constexpr std::size_t kKiB = 1024;
  struct Case {
    const char* name;
    bool small_reads;
    std::size_t limit;
    std::size_t hand_over;
    std::size_t held;  // capacity of the buffer held now, filled
    std::optional<std::size_t> expected;
    std::size_t want;
  };
  const Case cases[] = {
      // The limit and a small socket read, at once.
      {"long first answer", true, 768 * kKiB, 256 * kKiB, 0, 10'000'000, 832 * kKiB},
      {"first answer of unknown length", true, 768 * kKiB, 256 * kKiB, 0, std::nullopt, 320 * kKiB},
      {"unknown length, grown once", true, 768 * kKiB, 256 * kKiB, 320 * kKiB, std::nullopt, 640 * kKiB},
      {"first answer shorter than the limit", true, 768 * kKiB, 256 * kKiB, 0, 700 * kKiB, 320 * kKiB},
      // A hand-over and a large socket read: a long range's answer is soon written by the client.
      {"long range", false, 768 * kKiB, 256 * kKiB, 0, 8 * 1024 * kKiB, 768 * kKiB},
      // A small answer's own limit: its room at once is all it brings.
      {"small answer", true, 128 * kKiB, 64 * kKiB, 0, 100'000, 100'000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    http::detail::Transfer t;
    t.small_reads = c.small_reads;
    t.limit = c.limit;
    t.hand_over = c.hand_over;
    t.pending.reserve(c.held);
    t.pending.assign(t.pending.capacity(), 'x');
    const std::size_t n = 16 * kKiB;
    const std::optional<std::size_t> still = c.expected ? std::optional(*c.expected - t.pending.size()) : std::nullopt;
    EXPECT_EQ(http::detail::body_room(t, n, still), c.want);
  }
}

TEST_F(HttpTransport, AnswersThatEndEarlyAreErrors) {
  server_.serve("/dropped", {.size = 1 << 20, .drop_after = 100'000});
  server_.serve("/chunked-cut", {.size = 1 << 20, .drop_after = 100'000, .chunked = true});
  server_.serve("/long-claim", {.size = 50'000, .declared_length = 60'000});
  server_.serve("/chunked-whole", {.size = 300'000, .chunked = true});
  auto client = make_client(runtime_);

  const std::tuple<const char*, bool, std::uint64_t> cases[] = {
      {"/dropped", true, 100'000},
      {"/chunked-cut", true, 100'000},
      {"/long-claim", true, 50'000},
      {"/chunked-whole", false, 300'000},
  };
  for (const auto& [path, fails, size] : cases) {
    SCOPED_TRACE(path);
    auto ex = exchange(runtime_, *client, {.url = server_.url(path)});
    ASSERT_TRUE(ex.status.has_value());
    EXPECT_EQ(ex.body.size, size) << "what arrived is handed out before the error";
    EXPECT_TRUE(ex.body.matches);
    ASSERT_EQ(ex.body.error.has_value(), fails);
    if (fails) {
      EXPECT_EQ(ex.body.error->kind, http::ErrorKind::Interrupted) << ex.body.error->message;
    }
  }
}

TEST_F(HttpTransport, CancelDuringASlowBody) {
  server_.serve("/slow", {.size = 1 << 20, .trickle_bytes = 1000, .trickle_interval = 100ms});
  auto client = make_client(runtime_);
  rt::CancelToken token;
  std::promise<void> first_piece;
  auto run = [&]() -> asio::awaitable<Body> {
    http::Request request{.url = server_.url("/slow")};
    auto response = co_await client->send(std::move(request), token);
    EXPECT_TRUE(response.has_value());
    auto piece = co_await response->next_chunk(token);
    EXPECT_TRUE(piece.has_value());
    first_piece.set_value();
    co_return co_await read_body(*response, token, (*piece)->size());
  };
  auto reader = rt::spawn(runtime_, run);
  first_piece.get_future().wait();
  token.cancel();
  auto body = reader.join_blocking().value();
  ASSERT_TRUE(body.error.has_value());
  EXPECT_EQ(body.error->kind, http::ErrorKind::Cancelled);
}

// A socket listening on 127.0.0.1 at a port the system chose that never accepts, with `backlog`
// places in its queue: its descriptor (-1 when it could not listen), its address and the address
// of its root.
struct SilentPeer {
  int fd = -1;
  sockaddr_in addr{};
  std::string url;
};
SilentPeer silent_peer(int backlog) {
  SilentPeer l;
  l.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  l.addr.sin_family = AF_INET;
  l.addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof l.addr;
  if (::bind(l.fd, reinterpret_cast<sockaddr*>(&l.addr), sizeof l.addr) != 0 || ::listen(l.fd, backlog) != 0 ||
      ::getsockname(l.fd, reinterpret_cast<sockaddr*>(&l.addr), &len) != 0) {
    ::close(l.fd);
    l.fd = -1;
    return l;
  }
  l.url = "http://127.0.0.1:" + std::to_string(ntohs(l.addr.sin_port)) + "/";
  return l;
}

// A GET of `url` on the runtime, until `token` stops it: the answer's status, or the error.
auto send_get(rt::Runtime& runtime, auto& client, const std::string& url, rt::CancelToken& token) {
  return rt::spawn(runtime, [&]() -> asio::awaitable<http::Result<int>> {
    http::Request request{.url = url};
    auto response = co_await client->send(std::move(request), token);
    if (!response) co_return std::unexpected(response.error());
    co_return response->status();
  });
}

TEST_F(HttpTransport, CancelWhileWaitingForAnAnswer) {
  // A listener that never accepts: the connection opens, no answer ever comes.
  const SilentPeer listener = silent_peer(8);
  ASSERT_GE(listener.fd, 0);

  auto client = make_client(runtime_);
  rt::CancelToken token;
  auto sender = send_get(runtime_, client, listener.url, token);
  std::this_thread::sleep_for(50ms);
  token.cancel();
  auto r = sender.join_blocking().value();
  ::close(listener.fd);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().kind, http::ErrorKind::Cancelled);
}

std::size_t open_sockets() {
  std::size_t n = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    n += std::filesystem::read_symlink(entry.path(), ec).string().starts_with("socket:");
  }
  return n;
}

// curl closes the socket of a connection attempt it gives up without asking us; the number goes to
// the next file opened, which the client's end must leave alone (a part file written through a
// socket's number fails with "Illegal seek", or worse, the bytes land in a stranger's file).
TEST(HttpTransportSockets, StoppedConnectLeavesTheNextFilesNumberAlone) {
  // A listener whose queue is full: the next connection attempt stays unanswered.
  const SilentPeer listener = silent_peer(0);
  ASSERT_GE(listener.fd, 0);
  int queued = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_EQ(::connect(queued, reinterpret_cast<const sockaddr*>(&listener.addr), sizeof listener.addr), 0);

  // curl does not always close the attempt itself: try a few times.
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    rt::Runtime runtime;
    auto client = make_client(runtime);
    const std::size_t sockets_before = open_sockets();
    rt::CancelToken token;
    auto sender = send_get(runtime, client, listener.url, token);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (open_sockets() == sockets_before && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(1ms);
    }
    ASSERT_GT(open_sockets(), sockets_before) << "the client never began to connect";
    token.cancel();
    ASSERT_FALSE(sender.join_blocking().value().has_value());

    const int file = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    struct stat before {};
    ASSERT_EQ(::fstat(file, &before), 0);
    client.reset();
    runtime.shutdown();  // runs the client's end
    struct stat after {};
    EXPECT_EQ(::fstat(file, &after), 0) << "descriptor " << file << " was closed by the client";
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_rdev, before.st_rdev);
    ::close(file);
  }
  ::close(queued);
  ::close(listener.fd);
}

TEST_F(HttpTransport, RedirectsAndRefusalsComeBackAsTheyAre) {
  server_.redirect("/moved", 302, "/elsewhere");
  server_.refuse("/busy", 503, "120");
  auto client = make_client(runtime_);

  auto moved = exchange(runtime_, *client, {.url = server_.url("/moved")});
  ASSERT_TRUE(moved.status.has_value());
  EXPECT_EQ(*moved.status, 302);
  EXPECT_EQ(header_of(moved.headers, "location"), "/elsewhere");

  auto busy = exchange(runtime_, *client, {.url = server_.url("/busy")});
  ASSERT_TRUE(busy.status.has_value());
  EXPECT_EQ(*busy.status, 503);
  EXPECT_EQ(header_of(busy.headers, "Retry-After"), "120");
  EXPECT_EQ(server_.requests().size(), 2u) << "nothing was followed or retried";
}

TEST_F(HttpTransport, RequestShapeAndHooks) {
  server_.serve("/file", {.size = 10});
  server_.reply("/form", {.status = 201, .body = "made"});
  http::ClientConfig config;
  config.user_agent = "zd-test/1";
  config.interface = "host!127.0.0.1";
  config.resolve = {"files.example.test:" + std::to_string(server_.port()) + ":127.0.0.1"};
  auto client = make_client(runtime_, config);

  auto named = exchange(runtime_, *client,
                        {.url = "http://files.example.test:" + std::to_string(server_.port()) + "/file",
                         .headers = {{"User-Agent", "own-agent"}, {"X-Empty", ""}}});
  ASSERT_TRUE(named.status.has_value()) << named.status.error().message;
  EXPECT_EQ(*named.status, 200);
  EXPECT_EQ(named.connection.peer_address, "127.0.0.1");
  EXPECT_EQ(named.connection.local_address, "127.0.0.1");

  auto post = exchange(runtime_, *client,
                       {.method = "POST", .url = server_.url("/form"),
                        .body = std::make_shared<const std::string>("a=1&b=2")});
  ASSERT_TRUE(post.status.has_value());
  EXPECT_EQ(*post.status, 201);

  auto seen = server_.requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].header("Host"), "files.example.test:" + std::to_string(server_.port()));
  EXPECT_EQ(seen[0].header("User-Agent"), "own-agent") << "a request's own agent wins";
  EXPECT_EQ(seen[0].header("X-Empty"), "");
  EXPECT_EQ(seen[0].header("Accept-Encoding"), std::nullopt) << "no compressed answers unless asked";
  EXPECT_EQ(seen[1].method, "POST");
  EXPECT_EQ(seen[1].body, "a=1&b=2");
  EXPECT_EQ(seen[1].header("User-Agent"), "zd-test/1");

  auto bad = exchange(runtime_, *client, {.url = server_.url("/file"), .headers = {{"X-Bad", "a\r\nInjected: 1"}}});
  ASSERT_FALSE(bad.status.has_value());
  EXPECT_EQ(bad.status.error().kind, http::ErrorKind::BadRequest);

  // Later requests go out on the handles earlier ones used: none carries another's method, body
  // or headers.
  auto head = exchange(runtime_, *client, {.method = "HEAD", .url = server_.url("/file")});
  ASSERT_TRUE(head.status.has_value());
  EXPECT_EQ(head.body.size, 0u);
  auto plain = exchange(runtime_, *client, {.url = server_.url("/file")});
  ASSERT_TRUE(plain.status.has_value());
  EXPECT_EQ(plain.body.size, 10u) << "a GET after a HEAD reads its body";
  seen = server_.requests();
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[2].method, "HEAD");
  EXPECT_EQ(seen[3].method, "GET");
  EXPECT_EQ(seen[3].body, "");
  EXPECT_EQ(seen[3].header("User-Agent"), "zd-test/1");
  EXPECT_EQ(seen[3].header("X-Empty"), std::nullopt);
}

TEST_F(HttpTransport, ThroughAnHttpProxy) {
  // The fixture plays the proxy: it answers the absolute-form request by its path.
  server_.reply("/via-proxy", {.status = 200, .body = "proxied"});
  http::ClientConfig config;
  config.proxy = {.mode = http::Proxy::Mode::Url, .url = "127.0.0.1:" + std::to_string(server_.port()),
                  .username = "user", .password = "secret"};
  auto client = make_client(runtime_, config);
  auto ex = exchange(runtime_, *client, {.url = "http://origin.example.test/via-proxy"});
  ASSERT_TRUE(ex.status.has_value()) << ex.status.error().message;
  EXPECT_EQ(*ex.status, 200);
  EXPECT_EQ(ex.body.size, 7u);
  auto seen = server_.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].target, "http://origin.example.test/via-proxy");
  EXPECT_EQ(seen[0].header("Proxy-Authorization"), "Basic dXNlcjpzZWNyZXQ=");
}

TEST_F(HttpTransport, ReadTimeoutEndsAStalledAnswer) {
  server_.serve("/stalled", {.size = 100, .trickle_bytes = 1, .trickle_interval = 4s});
  auto client = make_client(runtime_, {.read_timeout = 1s});
  auto ex = exchange(runtime_, *client, {.url = server_.url("/stalled")});
  ASSERT_TRUE(ex.status.has_value());
  ASSERT_TRUE(ex.body.error.has_value());
  EXPECT_EQ(ex.body.error->kind, http::ErrorKind::Timeout);
}

TEST(HttpTransportTls, CertificatesAreChecked) {
  rt::Runtime runtime;
  fixture::FixtureServer server({.tls = true});
  server.serve("/file", {.size = 5000});

  auto trusted = make_client(runtime, {.tls = {.ca_file = server.ca_file()}});
  auto ok = exchange(runtime, *trusted, {.url = server.url("/file")});
  ASSERT_TRUE(ok.status.has_value()) << ok.status.error().message;
  EXPECT_EQ(*ok.status, 200);
  EXPECT_EQ(ok.body.size, 5000u);
  EXPECT_GT(ok.connection.tls_time, ok.connection.connect_time);
  EXPECT_TRUE(ok.connection.new_connection);

  auto system_only = make_client(runtime);
  auto refused = exchange(runtime, *system_only, {.url = server.url("/file")});
  ASSERT_FALSE(refused.status.has_value());
  EXPECT_EQ(refused.status.error().kind, http::ErrorKind::Tls) << refused.status.error().message;
}

TEST(HttpTransportNginx, Http2AndHttp11AgainstARealServer) {
  rt::Runtime runtime;
  fixture::NginxServer nginx({.tls = true, .http2 = true});
  fixture::write_pattern_file(nginx.root() / "data.bin", 3 << 20);

  struct Case {
    const char* name;
    http::HttpVersion version;
    int major;
  };
  for (const auto& c : {Case{"h2", http::HttpVersion::Http2, 2}, Case{"http/1.1", http::HttpVersion::Http1_1, 1}}) {
    SCOPED_TRACE(c.name);
    auto client = make_client(runtime, {.version = c.version, .tls = {.ca_file = nginx.ca_file()}});
    auto ex = exchange(runtime, *client, {.url = nginx.url("/data.bin")});
    ASSERT_TRUE(ex.status.has_value()) << ex.status.error().message;
    EXPECT_EQ(*ex.status, 200);
    EXPECT_EQ(ex.connection.http_major, c.major);
    EXPECT_EQ(ex.body.size, 3u << 20);
    EXPECT_TRUE(ex.body.matches);
  }
}

}  // namespace
