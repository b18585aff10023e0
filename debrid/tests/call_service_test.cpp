/*
 * Requests go through debrid::call_service to a local fixture server, and the tests check both
 * what was sent and what came back. Any HTTP status that arrives counts as a reply, even 429 or
 * 500; an error means that the call was held off or that no usable answer came. The hub carries
 * the hold-off from one call to the next, so each test starts with a Fixture of its own.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "core/runtime.h"
#include "core/version.h"
#include "debrid/call_service.h"
#include "debrid/service_hub.h"
#include "testing/fixture_server.h"

namespace {

using namespace std::chrono_literals;
using debrid::DebridErrorKind;
using debrid::ServiceKind;

// Members are destroyed in reverse order, so the hub with its client goes before the server and
// the runtime it was built on. Keep the runtime first.
struct Fixture {
  rt::Runtime runtime;
  fixture::FixtureServer server;
  debrid::ServiceHub hub;

  Fixture() {
    auto client = download::build_standalone_client(runtime, download::default_options(), *url::Url::parse(server.url("/")));
    EXPECT_TRUE(client);
    hub.client = std::move(*client);
  }
  std::expected<debrid::ServiceReply, DebridErrorKind> call(download::ClientRequest request,
                                                            ServiceKind service = ServiceKind::premiumize) {
    // value() removes only the layer added by block_on; the service's own result, good or bad,
    // goes back to the test.
    return rt::block_on(runtime, debrid::call_service(std::move(request), hub, service, rt::CancelToken{})).value();
  }
};

TEST(CallService, SendsFormAndReturnsEveryStatus) {
  Fixture f;
  f.server.reply("/api/transfer/create", {.status = 500, .body = R"({"status":"error"})"});
  auto request = debrid::post_form(f.hub, f.server.url("/api/transfer/create"), {{"src", "magnet:?xt=urn:btih:a b&c"}, {"x", "é"}});
  ASSERT_TRUE(request);
  debrid::add_bearer(*request, "sekrit");
  auto reply = f.call(std::move(*request));
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 500);
  EXPECT_EQ(*reply->body, R"({"status":"error"})");
  EXPECT_EQ(reply->retry_after, std::nullopt);
  const auto sent = f.server.requests().at(0);
  EXPECT_EQ(sent.method, "POST");
  // Form encoding: a space becomes '+', '&' inside a value becomes %26, and é is written as its
  // two UTF-8 bytes.
  EXPECT_EQ(sent.body, "src=magnet%3A%3Fxt%3Durn%3Abtih%3Aa+b%26c&x=%C3%A9");
  EXPECT_EQ(sent.header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(sent.header("Authorization"), "Bearer sekrit");
  // rfind with position 0 matches only at the start, and a missing header becomes an empty text
  // that fails the check.
  EXPECT_EQ(sent.header("User-Agent").value_or("").rfind("ZaroDownload/", 0), 0u);
  // A 500 sets no hold-off.
  EXPECT_TRUE(f.call(*debrid::get(f.hub, f.server.url("/api/transfer/create"))));
}

TEST(CallService, RateLimitHoldsOnlyThatServiceOff) {
  Fixture f;
  f.server.reply("/limited", {.status = 429, .headers = {{"Retry-After", " 30 "}}, .body = "{}"});
  auto reply = f.call(*debrid::get(f.hub, f.server.url("/limited")), ServiceKind::all_debrid);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 429);
  EXPECT_EQ(reply->retry_after, 30u);
  auto refused = f.call(*debrid::get(f.hub, f.server.url("/limited")), ServiceKind::all_debrid);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, DebridErrorKind::Code::TooManyRequests);
  // The full 30 s are expected although a little time has passed since the 429.
  EXPECT_EQ(refused.error().retry_after, 30s);
  EXPECT_EQ(f.server.requests().size(), 1u);  // nothing sent while held off
  EXPECT_TRUE(f.call(*debrid::get(f.hub, f.server.url("/other")), ServiceKind::real_debrid));
}

TEST(CallService, UnreachableOrOversizedIsServiceDown) {
  Fixture f;
  // The inner block destroys its server, leaving an address where nothing answers.
  std::string address;
  {
    fixture::FixtureServer gone;
    address = gone.url("/x");
  }
  auto refused = f.call(*debrid::get(f.hub, address));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, DebridErrorKind::Code::ServiceDown);

  // One byte over the limit, the smallest size that must be refused.
  f.server.serve("/huge", {.size = debrid::kMaxAnswerBytes + 1});
  auto huge = f.call(*debrid::get(f.hub, f.server.url("/huge")));
  ASSERT_FALSE(huge);
  EXPECT_EQ(huge.error().code, DebridErrorKind::Code::ServiceDown);
}

}  // namespace

TEST(CallService, UserAgentNamesTheProgramsVersion) {
  EXPECT_EQ(debrid::user_agent(), "ZaroDownload/" + std::string(build::kVersion));
}
