/*
 * Checks what ServerState gathers about a server from connect times and answers, read back through
 * snapshot(), and how connection_setup_time derives a connect time from a transfer's timings. An
 * answer's headers name the CDN, and later answers add to what is known without erasing it.
 */
#include "engine/http/server.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

TEST(Server, RecognisesTheCdnByTheFirstMatchingRow) {
  const std::tuple<const char*, http::HeaderList, std::optional<std::string_view>> cases[] = {
      {"server header alone", {{"Server", "cloudflare"}}, "Cloudflare"},
      {"server header, any case", {{"Server", "CloudFlare"}}, "Cloudflare"},
      {"earlier row wins", {{"x-amz-cf-id", "abc"}, {"cf-ray", "1"}}, "Cloudflare"},
      {"via google", {{"Via", "1.1 google"}}, "Google"},
      {"gws server", {{"Server", "gws"}}, "Google"},
      {"fastly cache", {{"X-Served-By", "cache-ams21"}}, "Fastly"},
      {"non-ASCII value counts as nothing", {{"Server", "cloudflare\xc3\xa9"}}, std::nullopt},
      {"nothing known", {{"Server", "nginx"}}, std::nullopt},
  };
  for (const auto& [name, headers, cdn] : cases) {
    SCOPED_TRACE(name);
    // A new state for each case, since a CDN once learned would stay for the next.
    server::ServerState s;
    s.note_identity({.peer_address = "192.0.2.1", .headers = headers});
    EXPECT_EQ(s.snapshot()->cdn, cdn);
  }
}

TEST(Server, KeepsWhatItLearned) {
  server::ServerState s;
  EXPECT_EQ(s.snapshot(), std::nullopt) << "nothing learned yet";
  // A connect time or an answer is needed before there is a snapshot; the flag is kept until then.
  s.set_proxied(true);
  EXPECT_EQ(s.snapshot(), std::nullopt) << "proxied alone is not enough";

  s.note_connect_time(80ms);
  s.note_connect_time(50ms);
  auto first = s.snapshot();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->round_trip, 50ms);
  EXPECT_EQ(first->address, std::nullopt) << "no answer yet";

  const http::HeaderList cf{{"cf-ray", "x"}};
  s.note_identity({.peer_address = "2001:db8::1", .https = true, .headers = cf});
  s.note_identity({.peer_address = std::nullopt, .https = true, .headers = {}});
  auto later = s.snapshot();
  // The 50 ms from before is halved once an answer is known to be HTTPS.
  EXPECT_EQ(later->round_trip, 25ms) << "halved over HTTPS";
  EXPECT_EQ(later->cdn, "Cloudflare") << "an answer without a CDN keeps the old name";
  EXPECT_EQ(later->address, "2001:db8::1") << "an answer without a peer keeps the old address";
  EXPECT_TRUE(later->proxied);
}

TEST(Server, ConnectionSetupTime) {
  EXPECT_EQ(server::connection_setup_time(false, 0us, 10us, 20us), std::nullopt) << "reused";
  // A last argument of zero means no TLS: 10 less 5 gives 5. Otherwise the handshake's end counts,
  // 30 less 5. A lookup longer than the connect, 50 against 10, gives zero.
  EXPECT_EQ(server::connection_setup_time(true, 5us, 10us, 0us), 5us) << "plain: TCP less the lookup";
  EXPECT_EQ(server::connection_setup_time(true, 5us, 10us, 30us), 25us) << "TLS: the handshake's end";
  EXPECT_EQ(server::connection_setup_time(true, 50us, 10us, 0us), 0us) << "never negative";
}

}  // namespace
