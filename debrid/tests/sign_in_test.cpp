/*
 * Runs browser sign-in and the account check for three debrid services against one loopback
 * server. The fixture points a service hub at that server, and its helpers block until a call is
 * done, so a test sets up its answers first and then makes the call that uses them. Sign-in goes
 * from a start answer through repeated polls to a credential, which the account check turns into a
 * name, a premium flag and the seconds left. The server's last recorded request shows what was
 * sent.
 */
#include <gtest/gtest.h>

#include "core/log.h"
#include "core/runtime.h"
#include "debrid/account_check.h"
#include "debrid/sign_in_requests.h"
#include "debrid/tests/service_hub_fixture.h"
#include "testing/fixture_server.h"

namespace {

using debrid::DebridError;
using debrid::DebridErrorKind;
using debrid::ServiceKind;
using C = DebridErrorKind::Code;

// The runtime and the server are declared before the hub, so they outlive the client that the hub
// gets from them.
struct SignIn {
  rt::Runtime runtime;
  fixture::FixtureServer server;
  std::shared_ptr<debrid::ServiceHub> hub = std::make_shared<debrid::ServiceHub>();

  SignIn() {
    zdtest::serve_hub_from(*hub, runtime, server);
  }
  // The outer value() throws if the blocked call gave no result at all; a refusal by the service
  // stays in the returned expected for the test to look at.
  std::expected<debrid::SignInStart, DebridError> begin(ServiceKind service) {
    return rt::block_on(runtime, debrid::begin_sign_in(*hub, service, {})).value();
  }
  debrid::SignInPoll poll(const debrid::SignInStart& start) {
    return rt::block_on(runtime, debrid::poll_sign_in(*hub, start, {})).value();
  }
  // The current time is a parameter, not read from a clock, so the time left can be compared
  // exactly.
  std::expected<debrid::AccountInfo, DebridError> account(ServiceKind service, debrid::Credential credential, std::int64_t now = 1000) {
    return rt::block_on(runtime, debrid::fetch_debrid_account(hub, service, std::move(credential), now, {})).value();
  }
};

TEST(SignIn, RealDebridDeviceFlow) {
  SignIn s;
  std::vector<std::string> lines;
  logging::init("trace");
  const auto sink = logging::add_line_sink([&](std::string_view line) { lines.emplace_back(line); });
  s.server.reply("/oauth/v2/device/code",
                 {.body = R"({"device_code":"DEV","user_code":"ABCD","interval":0,"expires_in":600,"verification_url":"https://real-debrid.com/device","direct_verification_url":"x"})"});
  auto start = s.begin(ServiceKind::real_debrid);
  ASSERT_TRUE(start);
  EXPECT_EQ(start->code, "ABCD");
  EXPECT_EQ(start->url, "https://real-debrid.com/device");
  // The service sent an interval of 0, which is raised to 1; a wait of 0 would let polls follow
  // each other without a pause.
  EXPECT_EQ(start->interval, 1u);
  EXPECT_EQ(start->expires_in, 600u);
  EXPECT_EQ(s.server.requests().back().target, "/oauth/v2/device/code?client_id=Q7WZ3KTPLM2VD&new_credentials=yes");

  // Not allowed yet (403 without a code), then rate limited, then allowed.
  const std::string credentials = "/oauth/v2/device/credentials?client_id=Q7WZ3KTPLM2VD&code=DEV";
  // An answer with times = 1 is used up by one request, and the next one set for the same target
  // takes over. An answer without times goes on serving.
  s.server.reply(credentials, {.status = 403, .body = "{}", .times = 1});
  EXPECT_EQ(s.poll(*start), debrid::SignInPoll(debrid::SignInPending{}));
  s.server.reply(credentials, {.status = 429, .headers = {{"Retry-After", "0"}}, .body = "", .times = 1});
  EXPECT_EQ(s.poll(*start), debrid::SignInPoll(DebridError(DebridErrorKind::of(C::ServiceDown))));
  // This poll makes two requests: the credentials answer gives a client id and secret, and these
  // are posted with the device code to the token address.
  s.server.reply(credentials, {.body = R"({"client_id":"UID","client_secret":"USECRET"})"});
  s.server.reply("/oauth/v2/token", {.body = R"({"access_token":"ACC","expires_in":3600,"refresh_token":"REFRESH-1","token_type":"Bearer"})"});
  // The credential keeps the client pair and the refresh token; the access token, good for 3600
  // seconds, is left out.
  EXPECT_EQ(s.poll(*start), debrid::SignInPoll(debrid::Credential(debrid::OauthCredential{"UID", "USECRET", "REFRESH-1"})));
  EXPECT_EQ(s.server.requests().back().body,
            "client_id=UID&client_secret=USECRET&code=DEV&grant_type=http%3A%2F%2Foauth.net%2Fgrant_type%2Fdevice%2F1.0");

  // The account check renews the access token from the refresh token, then asks who it is.
  s.server.reply("/rest/1.0/user", {.body = R"({"id":1,"username":"neo","type":"premium","premium":172800})", .times = 1});
  auto info = s.account(ServiceKind::real_debrid, debrid::OauthCredential{"UID", "USECRET", "REFRESH-1"});
  ASSERT_TRUE(info);
  EXPECT_EQ(*info, (debrid::AccountInfo{"neo", true, 172800}));
  EXPECT_EQ(debrid::account_status_text(*info), "premium, 2 days left");
  EXPECT_EQ(s.server.requests().back().header("Authorization"), "Bearer ACC");
  // The sink writes into the local vector by reference, so it has to go before the vector does,
  // and before the loop below reads the lines.
  logging::remove_sink(sink);
  logging::init("");
  for (const char* secret : {"USECRET", "REFRESH-1", "ACC"}) {
    for (const auto& line : lines) EXPECT_EQ(line.find(secret), std::string::npos) << line;
  }
}

TEST(SignIn, AllDebridPinAndPremiumize) {
  SignIn s;
  s.server.reply("/ad/v4.1/pin/get",
                 {.body = R"({"status":"success","data":{"pin":"P1N","check":"CHK","expires_in":600,"user_url":"https://alldebrid.com/pin/?pin=P1N","base_url":"x"}})"});
  auto start = s.begin(ServiceKind::all_debrid);
  ASSERT_TRUE(start);
  EXPECT_EQ(start->code, "P1N");
  // The pin answer names no interval, so 5 is filled in.
  EXPECT_EQ(start->interval, 5u);
  s.server.reply("/ad/v4/pin/check", {.body = R"({"status":"success","data":{"activated":true,"apikey":""}})", .times = 1});
  EXPECT_EQ(s.poll(*start), debrid::SignInPoll(debrid::SignInPending{}));
  EXPECT_EQ(s.server.requests().back().body, "check=CHK&pin=P1N");
  s.server.reply("/ad/v4/pin/check", {.body = R"({"status":"error","error":{"code":"PIN_EXPIRED","message":"gone"}})", .times = 1});
  EXPECT_TRUE(std::holds_alternative<DebridError>(s.poll(*start)));
  s.server.reply("/ad/v4/pin/check", {.body = R"({"status":"success","data":{"activated":true,"apikey":"KEY"}})"});
  EXPECT_EQ(s.poll(*start), debrid::SignInPoll(debrid::Credential(debrid::TokenCredential{"KEY"})));

  s.server.reply("/ad/v4/user", {.body = R"({"status":"success","data":{"user":{"username":"ad","isPremium":true,"premiumUntil":900}}})", .times = 1});
  auto info = s.account(ServiceKind::all_debrid, debrid::TokenCredential{"KEY"});
  ASSERT_TRUE(info);
  // premiumUntil is 900 and now is 1000, so no time is left to show; isPremium alone keeps the
  // account premium, and the text leaves out the days.
  EXPECT_EQ(debrid::account_status_text(*info), "premium");
  s.server.reply("/ad/v4/user", {.status = 503, .body = R"({"status":"success","data":{}})", .times = 1});
  // The HTTP status is judged before the body: a 503 gives TooManyRequests although the JSON says
  // success.
  EXPECT_EQ(s.account(ServiceKind::all_debrid, debrid::TokenCredential{"KEY"}).error().kind->code, C::TooManyRequests);

  // Premiumize: no browser sign-in, and nothing is asked.
  const auto before = s.server.requests().size();
  EXPECT_EQ(s.begin(ServiceKind::premiumize).error(), DebridError(DebridErrorKind::other("Premiumize signs in with its API key")));
  EXPECT_EQ(s.server.requests().size(), before);
  s.server.reply("/api/account/info", {.body = R"({"status":"success","customer_id":12345,"premium_until":87400})", .times = 1});
  info = s.account(ServiceKind::premiumize, debrid::TokenCredential{"pm"});
  ASSERT_TRUE(info);
  // premium_until is a point in time: 87400 - 1000 leaves 86400 seconds, exactly one day. The
  // numeric customer_id becomes the name as text.
  EXPECT_EQ(*info, (debrid::AccountInfo{"12345", true, 86400}));
  EXPECT_EQ(debrid::account_status_text(*info), "premium, 1 days left");
  s.server.reply("/api/account/info", {.body = R"({"status":"success","customer_id":null})", .times = 1});
  // Without premium_until the account counts as free with no time left, and a null customer_id is
  // accepted instead of making the answer unreadable.
  EXPECT_EQ(s.account(ServiceKind::premiumize, debrid::TokenCredential{"pm"}), (debrid::AccountInfo{"", false, std::nullopt}));
}

// Premium needs both the exact lower-case type and a time above 0. Otherwise the account is free
// and its time is dropped, as with the 99 seconds under "Premium".
TEST(SignIn, RealDebridAccountStates) {
  SignIn s;
  struct Case {
    const char* name;
    int status;
    std::string body;
    std::expected<debrid::AccountInfo, DebridError> want;
  } const kCases[] = {
      {"premium without time", 200, R"({"username":"u","type":"premium","premium":0})", debrid::AccountInfo{"u", false, std::nullopt}},
      {"letter case", 200, R"({"username":"u","type":"Premium","premium":99})", debrid::AccountInfo{"u", false, std::nullopt}},
      {"a day less a second", 200, R"({"username":"u","type":"premium","premium":86399})", debrid::AccountInfo{"u", true, 86399}},
      {"expired token", 401, R"({"error":"bad_token","error_code":8})", std::unexpected(DebridError(DebridErrorKind::of(C::SignIn)))},
      {"a web page", 200, "<html></html>", std::unexpected(DebridError(DebridErrorKind::other("an answer Zaro can't read")))},
  };
  for (const auto& c : kCases) {
    s.server.reply("/rest/1.0/user", {.status = c.status, .body = c.body, .times = 1});
    EXPECT_EQ(s.account(ServiceKind::real_debrid, debrid::TokenCredential{"k"}), c.want) << c.name;
  }
  // Days are rounded down: 86399 / 86400 gives 0 days, though the account is still premium.
  EXPECT_EQ(debrid::account_status_text({"u", true, 86399}), "premium, 0 days left");
  EXPECT_EQ(debrid::account_status_text({"u", false, std::nullopt}), "free account: links need premium");
}

TEST(SignIn, OnlyTheServicesOwnPagesOpen) {
  EXPECT_TRUE(debrid::sign_in_page_allowed(ServiceKind::real_debrid, "https://real-debrid.com/device"));
  EXPECT_TRUE(debrid::sign_in_page_allowed(ServiceKind::all_debrid, "https://www.AllDebrid.com/pin/?pin=1"));
  EXPECT_FALSE(debrid::sign_in_page_allowed(ServiceKind::real_debrid, "http://real-debrid.com/device"));
  EXPECT_FALSE(debrid::sign_in_page_allowed(ServiceKind::real_debrid, "https://real-debrid.com.evil.example/device"));
  // Comparing only the end of the host would accept this one, since notalldebrid.com ends in
  // alldebrid.com; the domain has to start the host or follow a dot.
  EXPECT_FALSE(debrid::sign_in_page_allowed(ServiceKind::all_debrid, "https://notalldebrid.com/pin"));
  EXPECT_FALSE(debrid::sign_in_page_allowed(ServiceKind::all_debrid, "file:///etc/passwd"));
}

}  // namespace
