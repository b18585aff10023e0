/*
 * Runs link unlocking for the three services against a local fixture server and checks both the
 * outcome and the requests that were sent. A test builds Services, queues replies by path, then
 * blocks on the coroutine until it ends. A reply with times = 1 is used up by one request, after
 * which the next one queued for that path takes over, so the order of the reply calls scripts the
 * conversation. Token renewal, rate limits and cancelling are judged mainly by counting requests.
 */
#include <gtest/gtest.h>

#include <asio/experimental/awaitable_operators.hpp>

#include <chrono>

#include "core/runtime.h"
#include "core/log.h"
#include "debrid/link_unlocker.h"
#include "debrid/unlock_link.h"
#include "debrid/tests/service_hub_fixture.h"
#include "testing/fixture_server.h"

namespace {

using namespace std::chrono_literals;
using debrid::DebridErrorKind;
using debrid::ServiceKind;
using C = DebridErrorKind::Code;

// Members are destroyed in reverse order, so the hub pointer and the server go before the runtime
// they were set up with.
struct Services {
  rt::Runtime runtime;
  fixture::FixtureServer server;
  std::shared_ptr<debrid::ServiceHub> hub = std::make_shared<debrid::ServiceHub>();

  Services() {
    zdtest::serve_hub_from(*hub, runtime, server);
    // Direct links to local addresses are refused unless this is set, and the download links in
    // these tests point at the fixture server.
    hub->allow_local_links = true;
  }
  debrid::UnlockOutcome unlock(debrid::AccountClient& account, std::string link, debrid::UnlockReport report = {},
                               rt::CancelToken cancel = {}) {
    // value() unwraps what block_on returns, not the unlock itself: a refused link comes back as
    // an alternative of UnlockOutcome.
    return rt::block_on(runtime, debrid::unlock_link(account, std::move(link), std::move(report), cancel)).value();
  }
  // Compares the whole target, so a path with a query string would not be counted under the bare
  // path.
  std::size_t count(std::string_view target) const {
    std::size_t n = 0;
    for (const auto& r : server.requests()) n += r.target == target;
    return n;
  }
};

// ASSERT macros can't be used in a function that returns a value, so a wrong outcome is recorded
// as a failure and an empty link is returned. The caller's later checks then fail without
// dereferencing null.
debrid::UnlockedLink link_of(const debrid::UnlockOutcome& outcome) {
  const auto* got = std::get_if<debrid::UnlockedLink>(&outcome);
  EXPECT_TRUE(got) << "outcome " << outcome.index();
  return got ? *got : debrid::UnlockedLink{};
}

// The conversation is token, refused unlock, token, accepted unlock. Two token requests therefore
// mean one first fetch and one renewal, and the last request must carry tok2.
TEST(UnlockLink, RealDebridRenewsARevokedTokenOnce) {
  Services s;
  s.server.reply("/oauth/v2/token", {.body = R"({"access_token":"tok1","expires_in":3600,"refresh_token":"r"})", .times = 1});
  s.server.reply("/oauth/v2/token", {.body = R"({"access_token":"tok2","expires_in":3600,"refresh_token":"r"})"});
  s.server.reply("/rest/1.0/unrestrict/link", {.status = 401, .body = R"({"error":"bad_token","error_code":8})", .times = 1});
  s.server.reply("/rest/1.0/unrestrict/link",
                 {.body = R"({"filename":"f.bin","filesize":12,"chunks":4,"download":")" + s.server.url("/dl/f.bin") + R"("})"});
  debrid::AccountClient account(1, ServiceKind::real_debrid, debrid::OauthCredential{"cid", "csecret", "refresh"}, s.hub);
  const auto got = link_of(s.unlock(account, "https://hoster.example/file?a=1&b"));
  EXPECT_EQ(got.address.href(), s.server.url("/dl/f.bin"));
  EXPECT_EQ(got.name, "f.bin");
  EXPECT_EQ(got.size, 12u);
  EXPECT_EQ(got.connections, 4u);
  EXPECT_EQ(s.count("/oauth/v2/token"), 2u);
  const auto requests = s.server.requests();
  EXPECT_EQ(requests.at(0).body,
            "client_id=cid&client_secret=csecret&code=refresh&grant_type=http%3A%2F%2Foauth.net%2Fgrant_type%2Fdevice%2F1.0");
  // The token request identifies itself by its form fields alone, so no bearer header may be sent
  // with it.
  EXPECT_EQ(requests.at(0).header("Authorization"), std::nullopt);
  EXPECT_EQ(requests.back().header("Authorization"), "Bearer tok2");
  // The link's own "=" and "&" must be encoded. Left bare, the "&b" would end the link field and
  // start another one.
  EXPECT_EQ(requests.back().body, "link=https%3A%2F%2Fhoster.example%2Ffile%3Fa%3D1%26b&remote=0");
}

TEST(UnlockLink, OneRenewalForConcurrentCallers) {
  Services s;
  s.server.reply("/oauth/v2/token", {.body = R"({"access_token":"tok","expires_in":0,"refresh_token":"r"})"});
  debrid::AccountClient account(1, ServiceKind::real_debrid, debrid::OauthCredential{"a", "b", "c"}, s.hub);
  using namespace asio::experimental::awaitable_operators;
  // The closure is a temporary that the coroutine reads its captures through. It lives until the
  // end of this full expression, so block_on has to stay inside the same expression.
  auto both = rt::block_on(s.runtime, [&]() -> asio::awaitable<bool> {
                auto [a, b] = co_await (account.access_token(false, {}) && account.access_token(false, {}));
                co_return a == std::expected<std::string, debrid::DebridError>("tok") && a == b;
              }()).value();
  EXPECT_TRUE(both);
  // Both callers wanted a token while none was held, yet they share one request.
  EXPECT_EQ(s.count("/oauth/v2/token"), 1u);
  // A token is kept for 300 s less than the service grants, but for no less than 60 s: 3600 gives
  // 3300, 360 lands exactly on 60, and 0 is raised to 60.
  EXPECT_EQ(debrid::token_lifetime(3600), 3300s);
  EXPECT_EQ(debrid::token_lifetime(360), 60s);
  EXPECT_EQ(debrid::token_lifetime(0), 60s);
  // A stale token is renewed; a failed renewal keeps the old one for a forced caller's next try.
  auto later = s.hub->now() + 61s;
  // The time is worked out before the clock is replaced and is captured by value. It stands 61 s
  // ahead, one second past the 60 s that a token with expires_in 0 is kept.
  s.hub->now = [later] { return later; };
  EXPECT_TRUE(rt::block_on(s.runtime, account.access_token(false, {})).value());
  EXPECT_EQ(s.count("/oauth/v2/token"), 2u);
}

TEST(UnlockLink, RealDebridAnswersWithoutAUsableFile) {
  Services s;
  debrid::AccountClient account(2, ServiceKind::real_debrid, debrid::TokenCredential{"key"}, s.hub);
  // A well-formed answer without a download link is still an error, not an empty link.
  s.server.reply("/rest/1.0/unrestrict/link", {.body = R"({"filename":"   ","filesize":-1})", .times = 1});
  EXPECT_EQ(std::get<debrid::DebridError>(s.unlock(account, "l")), DebridErrorKind::other("the service gave no file for this link"));
  s.server.reply("/rest/1.0/unrestrict/link", {.status = 401, .body = R"({"error_code":8})", .times = 1});
  EXPECT_EQ(std::get<debrid::DebridError>(s.unlock(account, "l")), DebridErrorKind::of(C::SignIn));  // no renewal for a key
  // Error code 16 gives NotHandled, an outcome of its own that is kept apart from DebridError.
  s.server.reply("/rest/1.0/unrestrict/link", {.status = 400, .body = R"({"error_code":16})", .times = 1});
  EXPECT_TRUE(std::holds_alternative<debrid::NotHandled>(s.unlock(account, "l")));
  // A direct link into the user's own network is refused unless the services live there too.
  s.hub->allow_local_links = false;
  // The private address is treated just like a missing link, so the error text is the same as in
  // the first case.
  s.server.reply("/rest/1.0/unrestrict/link", {.body = R"({"download":"http://192.168.1.5/x"})", .times = 1});
  EXPECT_EQ(std::get<debrid::DebridError>(s.unlock(account, "l")), DebridErrorKind::other("the service gave no file for this link"));
  EXPECT_FALSE(debrid::usable_direct_link(*s.hub, "http://127.0.0.1/x"));
  EXPECT_FALSE(debrid::usable_direct_link(*s.hub, "http://[::ffff:10.0.0.1]/x"));
  EXPECT_FALSE(debrid::usable_direct_link(*s.hub, "ftp://files.example/x"));
  EXPECT_TRUE(debrid::usable_direct_link(*s.hub, "https://files.example/x"));
  // An account with a plain key never asks for a token, not even after the 401 above.
  EXPECT_EQ(s.count("/oauth/v2/token"), 0u);
}

// The first answer has an empty link and a delayed id of 55. That id is then posted to the delayed
// endpoint, whose link completes the result, while the name still comes from the first answer. The
// unlock reply has no times limit, so it serves the second half of the test as well.
TEST(UnlockLink, AllDebridDelayedLink) {
  Services s;
  debrid::AccountClient account(3, ServiceKind::all_debrid, debrid::TokenCredential{"adkey"}, s.hub);
  s.server.reply("/ad/v4/link/unlock",
                 {.body = R"({"status":"success","data":{"link":"","filename":"a.zip","filesize":9,"delayed":55}})"});
  s.server.reply("/ad/v4/link/delayed",
                 {.body = R"({"status":"success","data":{"status":2,"link":")" + s.server.url("/dl/a.zip") + R"("}})", .times = 1});
  std::vector<std::string> reports;
  const auto got = link_of(s.unlock(account, "https://h/a", [&](const std::string& t) { reports.push_back(t); }));
  EXPECT_EQ(got.address.href(), s.server.url("/dl/a.zip"));
  EXPECT_EQ(got.name, "a.zip");
  EXPECT_EQ(got.connections, std::nullopt);
  // The first look at the delayed link already finds it ready, so there is no wait to report.
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(s.server.requests().back().body, "id=55");
  EXPECT_EQ(s.server.requests().back().header("Authorization"), "Bearer adkey");

  // Still preparing: the wait is reported and can be cancelled without another request.
  s.server.reply("/ad/v4/link/delayed", {.body = R"({"status":"success","data":{"status":1,"time_left":-3}})"});
  // The token is passed on by value, yet cancelling this one from the callback stops the unlock:
  // copies share their state.
  rt::CancelToken cancel;
  const auto before = s.count("/ad/v4/link/delayed");
  auto outcome = s.unlock(account, "https://h/a", [&](const std::string& t) {
    reports.push_back(t);
    cancel.cancel();
  }, cancel);
  EXPECT_TRUE(std::holds_alternative<debrid::Cancelled>(outcome));
  // The service's time_left of -3 is shown as 0 rather than as a negative wait.
  EXPECT_EQ(reports, std::vector<std::string>{"AllDebrid is preparing the link (about 0 s)"});
  // One more request is the look that found the link unfinished. The cancel arrives during its
  // report, so no second look follows.
  EXPECT_EQ(s.count("/ad/v4/link/delayed"), before + 1);
}

TEST(UnlockLink, AllDebridErrorsAndRateLimits) {
  Services s;
  debrid::AccountClient account(3, ServiceKind::all_debrid, debrid::TokenCredential{"adkey"}, s.hub);
  s.server.reply("/ad/v4/link/unlock", {.body = R"({"status":"error","error":{"code":"LINK_HOST_NOT_SUPPORTED"}})", .times = 1});
  EXPECT_TRUE(std::holds_alternative<debrid::NotHandled>(s.unlock(account, "l")));
  s.server.reply("/ad/v4/link/unlock", {.body = R"({"status":"error","error":{"code":"LINK_DOWN"}})", .times = 1});
  EXPECT_EQ(std::get<debrid::DebridError>(s.unlock(account, "l")), DebridErrorKind::of(C::FileUnavailable));
  s.server.reply("/ad/v4/link/unlock", {.status = 429, .headers = {{"Retry-After", "20"}}, .body = "", .times = 1});
  EXPECT_EQ(std::get<debrid::DebridError>(s.unlock(account, "l")), DebridErrorKind::too_many_requests(20s));
  // No reply is queued for this call and none is needed: the 20 s wait from the 429 is still
  // running, so the error comes from the client itself and the count below stays at 3. Just the
  // code is compared, since the time left depends on how long the test took.
  auto held = s.unlock(account, "l");
  ASSERT_TRUE(std::holds_alternative<debrid::DebridError>(held));
  EXPECT_EQ(std::get<debrid::DebridError>(held).kind->code, C::TooManyRequests);
  EXPECT_EQ(s.count("/ad/v4/link/unlock"), 3u);
}

TEST(UnlockLink, PremiumizeDirectDownload) {
  Services s;
  debrid::AccountClient account(4, ServiceKind::premiumize, debrid::TokenCredential{"pmkey"}, s.hub);
  s.server.reply("/api/transfer/directdl",
                 {.body = R"({"status":"success","content":[{"path":"folder/name.mkv","size":-1,"link":")" +
                          s.server.url("/dl/name.mkv") + R"("}]})",
                  .times = 1});
  const auto got = link_of(s.unlock(account, "https://h/p"));
  // The name is the last part of the path "folder/name.mkv", and a size of -1 is treated as
  // unknown.
  EXPECT_EQ(got.name, "name.mkv");
  EXPECT_EQ(got.size, std::nullopt);
  EXPECT_EQ(s.server.requests().back().body, "src=https%3A%2F%2Fh%2Fp");
  // Two files for one link leave no single file to choose, so the answer counts as giving none.
  s.server.reply("/api/transfer/directdl",
                 {.body = R"({"status":"success","content":[{"link":"https://a/1"},{"link":"https://a/2"}]})", .times = 1});
  EXPECT_EQ(std::get<debrid::DebridError>(s.unlock(account, "l")), DebridErrorKind::other("the service gave no file for this link"));
  s.server.reply("/api/transfer/directdl", {.body = R"({"status":"error","code":"service_unsupported"})", .times = 1});
  EXPECT_TRUE(std::holds_alternative<debrid::NotHandled>(s.unlock(account, "l")));
}

// Logs at trace level are collected during a failing unlock, then searched along with the error
// text for the token and credentials in use.
TEST(UnlockLink, EngineHookAndNoSecretInLogs) {
  Services s;
  std::vector<std::string> lines;
  logging::init("trace");
  const auto sink = logging::add_line_sink([&](std::string_view line) { lines.emplace_back(line); });
  s.server.reply("/oauth/v2/token", {.body = R"({"access_token":"ACCESS-xyz","expires_in":3600,"refresh_token":"R2"})"});
  // Two refusals are needed: the first triggers the renewal, and the second makes the unlock give
  // up with a sign-in error.
  s.server.reply("/rest/1.0/unrestrict/link", {.status = 401, .body = R"({"error":"bad_token","error_code":8})", .times = 2});
  auto account = std::make_shared<debrid::AccountClient>(
      5, ServiceKind::real_debrid, debrid::OauthCredential{"CID-abc", "SECRET-def", "REFRESH-ghi"}, s.hub);
  std::optional<debrid::UnlockOutcome> heard;
  auto hook = debrid::link_unlocker(account, {}, {}, [&](const debrid::UnlockOutcome& o) { heard = o; });
  auto info = rt::block_on(s.runtime, (*hook)(*url::Url::parse("https://hoster.example/f"))).value();
  // The sink writes to a local vector by reference. It is removed before the first ASSERT, because
  // a failing ASSERT returns from the test and would leave the sink with a destroyed vector.
  logging::remove_sink(sink);
  logging::init("");
  ASSERT_FALSE(info);
  EXPECT_EQ(download::display_error(info.error()), "Real-Debrid: sign in again");
  ASSERT_TRUE(heard);
  const auto& error = std::get<debrid::DebridError>(*heard);
  const std::string shown = debrid::display_error_kind(error.as_kind());
  for (const char* secret : {"ACCESS-xyz", "SECRET-def", "REFRESH-ghi"}) {
    EXPECT_EQ(shown.find(secret), std::string::npos);
    for (const auto& line : lines) EXPECT_EQ(line.find(secret), std::string::npos) << line;
  }

  s.server.reply("/rest/1.0/unrestrict/link",
                 {.body = R"({"filename":"f.bin","filesize":7,"download":")" + s.server.url("/dl/f.bin") + R"("})", .times = 1});
  auto ok = std::make_shared<debrid::AccountClient>(6, ServiceKind::real_debrid, debrid::TokenCredential{"k"}, s.hub);
  auto unlocked = rt::block_on(s.runtime, (*debrid::link_unlocker(ok, {}, {}))(*url::Url::parse("https://h/f"))).value();
  // The hook's answer has two layers, and both must hold a value before the double dereferences
  // below.
  ASSERT_TRUE(unlocked && *unlocked);
  EXPECT_EQ((*unlocked)->address.href(), s.server.url("/dl/f.bin"));
  EXPECT_EQ((*unlocked)->size, 7u);
  EXPECT_EQ((*unlocked)->file_name, "f.bin");
}

}  // namespace
