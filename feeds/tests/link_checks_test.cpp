/*
 * Tests the cycle that checks links. next_checks picks jobs within the limits, start_check ties a
 * result slot to a link, the check stores its outcome in that slot, and apply_check_results moves
 * the outcome into the link. The first two tests fill the slots by hand and need no network. The
 * last one drives the same calls in a polling loop against a local nginx, with run_check filling
 * the slots.
 */
#include "feeds/grabber/link_checks.h"

#include <gtest/gtest.h>

#include <map>

#include "core/runtime.h"
#include "engine/download.h"
#include "feeds/grabber/grabber_model.h"
#include "testing/child_process.h"
#include "testing/nginx.h"

namespace {

using Kind = grabber::LinkStatus::Kind;

// Goes through add_links so that the state is set up as real input would set it up. Links keep the
// order of the addresses, and the tests rely on that when they index state.links.
grabber::GrabberState state_with(const std::vector<std::string>& addresses) {
  grabber::GrabberState state;
  std::vector<grabber::LinkRecord> records;
  for (const auto& a : addresses) records.push_back({.address = a});
  grabber::add_links(state, records, "", {});
  return state;
}

TEST(NextChecks, AtMostEightAndFourPerHost) {
  std::vector<std::string> addresses;
  // Twenty links on one host, so the limit of four per host is reached well before the total of
  // eight.
  for (int i = 0; i < 20; ++i) addresses.push_back("https://one.test/" + std::to_string(i) + ".bin");
  auto state = state_with(addresses);
  auto jobs = grabber::next_checks(state);
  ASSERT_EQ(jobs.size(), 4u);
  // Starting the four jobs takes up each place the host has, so the next call must offer nothing.
  for (const auto& job : jobs) grabber::start_check(state, job.link, std::make_shared<grabber::ResultSlot>());
  EXPECT_TRUE(grabber::next_checks(state).empty());
  // One finishes: one more starts.
  state.links[0].check_slot->store({grabber::CheckResult::Found{1, "0.bin"}});
  // Applying the stored result ends the check of link 0. Links 1 to 3 still run, which leaves one
  // place, and link 4 is the first not yet started.
  grabber::apply_check_results(state);
  jobs = grabber::next_checks(state);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].link, 4u);

  addresses.clear();
  for (const char* host : {"a", "b", "c"}) {
    for (int i = 0; i < 5; ++i) addresses.push_back(std::string("https://") + host + ".test/" + std::to_string(i));
  }
  addresses.push_back("https://listed.test/x");
  state = grabber::GrabberState{};
  std::vector<grabber::LinkRecord> records;
  for (const auto& a : addresses) records.push_back({.address = a});
  grabber::add_links(state, records, "", {"https://listed.test/x"});
  jobs = grabber::next_checks(state);
  // Hosts are filled in list order: a.test gives 4 jobs, b.test gives 4, and the total of 8 is
  // reached before c.test gets a turn. The fifth links of a.test and b.test are held back by the
  // host limit.
  std::map<std::string, int> per_host;
  for (const auto& job : jobs) ++per_host[std::string(job.address.host())];
  EXPECT_EQ(jobs.size(), 8u);
  EXPECT_EQ(per_host, (std::map<std::string, int>{{"a.test", 4}, {"b.test", 4}}));
  for (const auto& job : jobs) grabber::start_check(state, job.link, std::make_shared<grabber::ResultSlot>());
  EXPECT_TRUE(grabber::next_checks(state).empty());
}

TEST(ApplyCheckResults, StatusesNamesAndPackages) {
  auto state = state_with({"https://s.test/a.bin", "https://s.test/b.bin", "https://s.test/c.bin"});
  // start_check has to come first, because it sets the check_slot that the lines below write
  // through.
  for (std::size_t i = 0; i < 3; ++i) grabber::start_check(state, i, std::make_shared<grabber::ResultSlot>());
  state.links[0].check_slot->store({grabber::CheckResult::Found{42, "Real Name.zip"}});
  state.links[1].check_slot->store({grabber::LinkStatus{Kind::Offline, 404}});
  EXPECT_TRUE(grabber::apply_check_results(state));  // the third still checks
  EXPECT_EQ(state.links[0].status.kind, Kind::Online);
  EXPECT_EQ(state.links[0].size, 42u);
  EXPECT_EQ(state.links[0].name, "Real Name.zip");
  EXPECT_TRUE(state.packages[0].extract);  // the new name is an archive's
  // An offline answer clears the link's `checked` mark, while NeedsLogin below leaves it set.
  EXPECT_FALSE(state.links[1].checked);
  state.links[2].check_slot->store({grabber::LinkStatus{Kind::NeedsLogin}});
  EXPECT_FALSE(grabber::apply_check_results(state));
  EXPECT_TRUE(state.links[2].checked);
  // The slot is let go once its result has been applied.
  EXPECT_FALSE(state.links[2].check_slot);
  grabber::start_check(state, 99, std::make_shared<grabber::ResultSlot>());  // out of range: dropped
}

// Checks against a real server, run frame by frame as the application runs them.
TEST(LinkChecks, OutcomesFromARealServer) {
  // At 20k a second, a whole body of 100,000 bytes takes about five seconds to send.
  fixture::NginxServer nginx({.server_extra = "location = /401 { return 401; } location = /403 { return 403; }"
                                              " location = /404 { return 404; } location = /410 { return 410; }"
                                              " location = /429 { return 429; } location = /503 { return 503; }"
                                              " location = /500 { return 500; }"
                                              " location /slow/ { limit_rate 20k; }"});
  fixture::write_text_file(nginx.root() / "file.bin", std::string(1000, 'x'));
  std::filesystem::create_directories(nginx.root() / "slow");
  for (int i = 0; i < 6; ++i) fixture::write_text_file(nginx.root() / "slow" / (std::to_string(i) + ".bin"), std::string(100'000, 'y'));
  std::vector<std::string> addresses;
  // The order matters: entries 0 to 5 line up with `want` below, 6 is the plain failure, 7 the
  // ordinary file, and 8 to 13 the slow ones.
  for (const char* path : {"/401", "/403", "/404", "/410", "/429", "/503", "/500", "/file.bin"}) addresses.push_back(nginx.url(path));
  for (int i = 0; i < 6; ++i) addresses.push_back(nginx.url("/slow/" + std::to_string(i) + ".bin"));
  auto state = state_with(addresses);

  rt::Runtime runtime;
  std::size_t most_running = 0;
  // The frame count is a backstop: 20,000 frames of 5 ms are at least 100 seconds, after which a
  // stuck check fails the test instead of hanging it.
  for (int frame = 0; frame < 20'000; ++frame) {
    // Results are applied before new jobs are picked, so a place freed in this frame can be used
    // in the same frame.
    const bool checking = grabber::apply_check_results(state);
    const auto jobs = grabber::next_checks(state);
    // Both conditions are needed: in the first frame nothing is checking yet, but jobs are
    // waiting.
    if (!checking && jobs.empty()) break;
    for (const auto& job : jobs) {
      // The state and the running check share this slot; the outcome comes back through it and not
      // through the task handle.
      auto slot = std::make_shared<grabber::ResultSlot>();
      grabber::start_check(state, job.link, slot);
      auto task = rt::spawn(runtime, grabber::run_check(runtime, download::default_options(), job, slot));
      (void)task;
    }
    std::size_t running = 0;
    for (const auto& link : state.links) running += link.status.kind == Kind::Checking;
    most_running = std::max(most_running, running);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));  // one frame
  }
  // Equality also shows that the limit was really reached, not only respected.
  EXPECT_EQ(most_running, grabber::kMaxChecksPerHost);  // one host: never more than 4
  const std::vector<grabber::LinkStatus> want = {
      {Kind::NeedsLogin}, {Kind::NeedsLogin}, {Kind::Offline, 404}, {Kind::Offline, 410}, {Kind::Busy}, {Kind::Busy},
  };
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(state.links[i].status, want[i]) << addresses[i];
  // Checked apart from the list because only part of its text is fixed: it has to mention the 500.
  EXPECT_EQ(state.links[6].status.kind, Kind::Failed);
  EXPECT_NE(state.links[6].status.text.find("500"), std::string::npos) << state.links[6].status.text;
  EXPECT_FALSE(state.links[2].checked);
  EXPECT_TRUE(state.links[0].checked);
  EXPECT_EQ(state.links[7].status.kind, Kind::Online);
  EXPECT_EQ(state.links[7].size, 1000u);
  for (std::size_t i = 8; i < state.links.size(); ++i) EXPECT_EQ(state.links[i].size, 100'000u);
}

}  // namespace
