/*
 * Tests which account is chosen for a link or torrent, and how the accounts' host lists are
 * fetched and kept. The routing tests fill a registry by hand and need no network. The host list
 * tests send real requests to a local fixture server with scripted replies, and move the hub's
 * clock forward to let a hold-off pass without waiting.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include "core/runtime.h"
#include "debrid/account_routing.h"
#include "debrid/host_lists.h"
#include "debrid/tests/service_hub_fixture.h"
#include "testing/fixture_server.h"

namespace {

using namespace std::chrono_literals;
using debrid::RoutedAccount;
using debrid::ServiceKind;

// For literal addresses in the tests only: one that does not parse would be dereferenced while
// empty.
url::Url link(std::string_view text) { return *url::Url::parse(text); }

TEST(AccountRouting, HostMatching) {
  struct Case {
    const char* host;
    std::vector<std::string> entries;
    bool want;
  } const kCases[] = {
      {"rapid.example", {"RAPID.Example."}, true},
      {"www.rapid.example.", {"rapid.example"}, true},
      {"cdn.eu.rapid.example", {"rapid.example"}, true},
      {"notrapid.example", {"rapid.example"}, false},
      {"rapid.example", {"www.rapid.example"}, true},
      {"rapid.example", {"www.", "  . ", ""}, false},
      {"rapid.example", {" other.example ", " rapid.example\t"}, true},
      {"files.com", {"com"}, false},  // a bare top-level name never takes every host under it
      {"intranet", {"intranet"}, true},
  };
  for (const auto& c : kCases) EXPECT_EQ(debrid::host_matches(c.host, c.entries), c.want) << c.host;
}

TEST(AccountRouting, FirstListedAccountServesTheLink) {
  auto hub = std::make_shared<debrid::ServiceHub>();
  debrid::AccountRegistry registry;
  EXPECT_EQ(debrid::torrent_account(registry), std::nullopt);
  const debrid::AccountRecord rd{debrid::TokenCredential{"a"}, 1, ServiceKind::real_debrid};
  const debrid::AccountRecord ad{debrid::TokenCredential{"b"}, 2, ServiceKind::all_debrid};
  const debrid::AccountRecord pm{debrid::TokenCredential{"c"}, 3, ServiceKind::premiumize};
  registry.set_accounts({pm, rd, ad}, hub);
  registry.set_hosts(1, {"rapid.example"});
  registry.set_hosts(2, {"rapid.example", "other.example"});
  // The Premiumize account has no list yet: it serves no links but still takes torrents.
  EXPECT_EQ(debrid::service_for_link(registry, link("https://rapid.example/f")), (RoutedAccount{1, ServiceKind::real_debrid}));
  // Only account 2 lists other.example, so being later in the order does not matter here.
  EXPECT_EQ(debrid::service_for_link(registry, link("http://x.other.example/f")), (RoutedAccount{2, ServiceKind::all_debrid}));
  // The host is listed, but an ftp address is still not routed.
  EXPECT_EQ(debrid::service_for_link(registry, link("ftp://rapid.example/f")), std::nullopt);
  EXPECT_EQ(debrid::service_for_link(registry, link("https://unknown.example/f")), std::nullopt);
  EXPECT_EQ(debrid::torrent_account(registry), (RoutedAccount{3, ServiceKind::premiumize}));
  // The host lists are not set again: unchanged accounts keep theirs when the order changes, so
  // only the order decides the new result.
  registry.set_accounts({pm, ad, rd}, hub);  // moved down: the other account serves the host
  EXPECT_EQ(debrid::service_for_link(registry, link("https://rapid.example/f")), (RoutedAccount{2, ServiceKind::all_debrid}));
  auto client = debrid::client_for_link(registry, link("https://rapid.example/f"));
  ASSERT_TRUE(client);
  EXPECT_EQ(client->id(), 2u);

  // A direct name brings its aliases with it, whatever order the alias table has. "bhost" has no
  // dot and is missing from the result, where b1.example and b2.example stand for it.
  const premiumize::Services services{.directdl = {"a.example", "bhost", "c.example"},
                                      .aliases = {{"bhost", {"b1.example", "b2.example"}}, {"a.example", {"a2.example"}}}};
  EXPECT_EQ(premiumize::hosts_from_services(services),
            (std::vector<std::string>{"a.example", "a2.example", "b1.example", "b2.example", "c.example"}));
}

// The three services at one fixture server, on a clock that a test can move forward.
struct HostServices {
  // Members are destroyed in reverse order, so the runtime declared first outlives the server and
  // the hub.
  rt::Runtime runtime;
  fixture::FixtureServer server;
  std::shared_ptr<debrid::ServiceHub> hub = std::make_shared<debrid::ServiceHub>();
  // Atomic because the clock may be read on a runtime thread while the test moves it.
  std::atomic<int> seconds_ahead = 0;

  HostServices() {
    zdtest::serve_hub_from(*hub, runtime, server);
    // Adds the offset at every call, so a change of seconds_ahead takes effect at once. The lambda
    // holds `this`, so the hub's clock must not be used after this object is gone.
    hub->now = [this] { return debrid::RateTable::Clock::now() + std::chrono::seconds(seconds_ahead.load()); };
  }
  std::size_t requests_to(std::string_view target) const {
    const auto all = server.requests();
    return static_cast<std::size_t>(std::ranges::count(all, target, &fixture::RecordedRequest::target));
  }
};

TEST(HostLists, RefreshKeepsOldListsOfFailedAccounts) {
  HostServices s;
  auto& runtime = s.runtime;
  auto& server = s.server;
  auto& hub = s.hub;
  auto registry = std::make_shared<debrid::AccountRegistry>();
  registry->set_accounts({{debrid::TokenCredential{"a"}, 1, ServiceKind::real_debrid},
                          {debrid::TokenCredential{"b"}, 2, ServiceKind::all_debrid},
                          {debrid::TokenCredential{"c"}, 3, ServiceKind::premiumize}},
                         hub);
  // Replies with `times` are used up and make room for the next one scripted for the same target.
  // Premiumize's has none, so it also answers all the later runs.
  server.reply("/rest/1.0/hosts/domains", {.body = R"(["rapid.example","Files.Example"])", .times = 1});
  server.reply("/ad/v4/hosts/domains", {.body = R"({"status":"success","data":{"hosts":["ad.example"]}})", .times = 1});
  server.reply("/api/services/list", {.body = R"({"status":"success","directdl":["pm.example"],"aliases":{}})"});
  EXPECT_EQ(rt::block_on(runtime, debrid::refresh_host_lists(*registry, {})).value(), std::nullopt);
  EXPECT_EQ(registry->hosts(1), (std::vector<std::string>{"rapid.example", "Files.Example"}));
  EXPECT_EQ(registry->hosts(2), (std::vector<std::string>{"ad.example"}));
  EXPECT_EQ(registry->hosts(3), (std::vector<std::string>{"pm.example"}));
  EXPECT_EQ(server.requests().back().header("Authorization"), "Bearer c");

  // An object instead of an array, then AllDebrid's 503: the first failure is reported, the old
  // lists stay, the others are still fetched.
  server.reply("/rest/1.0/hosts/domains", {.body = R"({"hosts":[]})", .times = 1});
  server.reply("/ad/v4/hosts/domains", {.status = 503, .body = "busy", .times = 1});
  auto failure = rt::block_on(runtime, debrid::refresh_host_lists(*registry, {})).value();
  ASSERT_TRUE(failure);
  // AllDebrid failed in the same run, but Real-Debrid comes first in the account order and is the
  // one reported.
  EXPECT_EQ(debrid::host_list_failure_text(*failure), "debrid host lists: Real-Debrid: an answer Zaro can't read");
  EXPECT_EQ(registry->hosts(1), (std::vector<std::string>{"rapid.example", "Files.Example"}));
  EXPECT_EQ(registry->hosts(2), (std::vector<std::string>{"ad.example"}));
  s.seconds_ahead += 61;  // AllDebrid's busy answer held it off for a minute

  // Failed lists are fetched again after a pause that grows.
  server.reply("/rest/1.0/hosts/domains", {.status = 500, .body = "", .times = 2});
  server.reply("/rest/1.0/hosts/domains", {.body = R"(["late.example"])"});
  // An empty list in a good answer is a result, not a failure: it replaces "ad.example", as
  // checked at the end.
  server.reply("/ad/v4/hosts/domains", {.body = R"({"status":"success","data":{"hosts":[]}})"});
  std::atomic<int> failures = 0;
  rt::CancelToken stop;
  // Retries after 5 to 20 ms get past the two scripted failures quickly, and the refresh of one
  // hour keeps another round from starting before the test stops the task.
  auto task = rt::spawn(runtime, debrid::keep_host_lists_fresh(registry, {.first_retry = 5ms, .longest_retry = 20ms, .refresh = 1h},
                                                               [&](const debrid::HostListFailure&) { ++failures; }, stop));
  // Waits for the third answer, but for 20 seconds at most, so a list that never comes fails the
  // checks below instead of hanging the test.
  for (auto end = std::chrono::steady_clock::now() + 20s;
       registry->hosts(1) != std::vector<std::string>{"late.example"} && std::chrono::steady_clock::now() < end;) {
    std::this_thread::sleep_for(5ms);
  }
  // The task would go on refreshing, so it is cancelled before the join. It must have ended before
  // `failures`, which its callback holds by reference, goes out of scope.
  stop.cancel();
  EXPECT_TRUE(task.join_blocking());
  EXPECT_EQ(registry->hosts(1), std::vector<std::string>{"late.example"});
  EXPECT_EQ(registry->hosts(2), std::vector<std::string>{});
  // One call for each 500 from Real-Debrid; the third round succeeds and reports nothing.
  EXPECT_EQ(failures, 2);
}

// A busy AllDebrid (429 or 503) holds the service off: later runs do not ask it until the hold-off
// has passed, and its list is fetched again after that.
TEST(HostLists, BusyAllDebridIsHeldOff) {
  for (const int status : {429, 503}) {
    SCOPED_TRACE(status);
    // Made anew for each status, so no hold-off, scripted reply or request count carries over from
    // the 429 round to the 503 round.
    HostServices s;
    debrid::AccountRegistry registry;
    registry.set_accounts({{debrid::TokenCredential{"b"}, 2, ServiceKind::all_debrid}}, s.hub);
    s.server.reply("/ad/v4/hosts/domains", {.status = status, .headers = {{"Retry-After", "30"}}, .body = "busy", .times = 1});
    // Ready from the start on purpose: if the second run did ask the server, it would get this
    // list and the expected failure would be missing.
    s.server.reply("/ad/v4/hosts/domains", {.body = R"({"status":"success","data":{"hosts":["ad.example"]}})"});
    const std::string busy = "debrid host lists: AllDebrid: too many requests; slowing down";
    // The first run gets the busy answer and the second is refused by the hold-off, yet both must
    // report the same text.
    for (int run = 0; run < 2; ++run) {
      auto failure = rt::block_on(s.runtime, debrid::refresh_host_lists(registry, {})).value();
      ASSERT_TRUE(failure);
      EXPECT_EQ(debrid::host_list_failure_text(*failure), busy);
    }
    EXPECT_EQ(s.requests_to("/ad/v4/hosts/domains"), 1u);
    // AllDebrid's host list is requested without the account's token.
    EXPECT_EQ(s.server.requests().front().header("Authorization"), std::nullopt);
    EXPECT_TRUE(registry.hosts(2).empty());

    // One second more than the Retry-After of 30, so the hold-off has just passed and the next run
    // sends the second request.
    s.seconds_ahead += 31;
    EXPECT_EQ(rt::block_on(s.runtime, debrid::refresh_host_lists(registry, {})).value(), std::nullopt);
    EXPECT_EQ(registry.hosts(2), (std::vector<std::string>{"ad.example"}));
    EXPECT_EQ(s.requests_to("/ad/v4/hosts/domains"), 2u);
  }
}

}  // namespace
