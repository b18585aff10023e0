// Which connections count as much slower than the others: only those that others outrun now.
#include "engine/transfer/connection_speeds.h"

#include "core/runtime.h"
#include "engine/download.h"
#include "engine/tests/download_test_support.h"
#include "engine/tests/temp_dir.h"
#include "engine/tests/test_values.h"
#include "engine/transfer/planner.h"
#include "testing/nginx.h"
#include "testing/pattern.h"

#include <gtest/gtest.h>

#include <vector>
#include <tuple>

namespace slow_connection_test {
namespace {

using namespace std::chrono_literals;
using download::ConnectionSpeeds;
using engine_test::joined;
using engine_test::kMiB;
using engine_test::messages;
using engine_test::request_for;
using engine_test::test_options;

// How one connection's bytes came: `burst` at its request's start, then `rate` bytes a second;
// `late_burst` more at `late_at`. Through a stall (of the client's, [stall_from, stall_to)) the
// connection is not sampled; the server sends nothing meanwhile, or, with `catches_up`, sends
// what it held back at once when the stall ends (a server that holds each connection to an
// average rate).
struct Flow {
  std::uint64_t burst = 0;
  std::uint64_t rate = 0;
  std::chrono::milliseconds started{0};  // after the download's first connection
  std::uint64_t late_burst = 0;
  std::chrono::milliseconds late_at{0};
  std::chrono::milliseconds stall_from{0}, stall_to{0};
  bool catches_up = false;
};

// Every connection is sampled each half second for `run`, as the workers do; the result tells
// which of them the slow-connection test flags at the end, each with plenty left to fetch.
std::vector<bool> flagged(const std::vector<Flow>& flows, std::chrono::milliseconds run) {
  const auto t0 = ConnectionSpeeds::Clock::time_point{} + 1h;
  ConnectionSpeeds speeds;
  for (std::uint32_t c = 0; c < flows.size(); ++c) speeds.begin(c);
  for (auto at = 500ms; at <= run; at += 500ms) {
    for (std::uint32_t c = 0; c < flows.size(); ++c) {
      const Flow& f = flows[c];
      if (at < f.started + 500ms) continue;
      if (at >= f.stall_from && at < f.stall_to) continue;
      auto sending = at - f.started;
      if (!f.catches_up && at >= f.stall_to) sending -= f.stall_to - f.stall_from;
      const auto seconds = std::chrono::duration<double>(sending).count();
      const std::uint64_t late = f.late_burst != 0 && at >= f.late_at ? f.late_burst : 0;
      speeds.sample(c, t0 + at, f.burst + late + static_cast<std::uint64_t>(seconds * static_cast<double>(f.rate)));
    }
  }
  auto table = planner::Planner::single(100 * kMiB, 12'288);
  std::vector<bool> out;
  for (std::uint32_t c = 0; c < flows.size(); ++c) {
    (void)table.next_work(c, std::nullopt, planner::Clock::now());
    const auto steady = speeds.current(c);
    const planner::SlowCheck check{.others_speed = speeds.fastest_other(c)};
    out.push_back(steady && table.is_slow_connection(check, c, *steady, run - flows[c].started, 0));
  }
  return out;
}

TEST(SlowConnection, OnlyConnectionsThatOthersOutrunNowAreFlagged) {
  const std::tuple<const char*, std::vector<Flow>, std::chrono::milliseconds, std::vector<bool>> cases[] = {
      {"four held to the same rate", {{0, 200'000}, {0, 200'000}, {0, 200'000}, {0, 200'000}}, 6s,
       {false, false, false, false}},
      {"the same rate after a first megabyte each (a limit applied after 1 MiB)",
       {{kMiB, 200'000}, {kMiB, 200'000}, {kMiB, 200'000, 3s}}, 6s, {false, false, false}},
      {"a fresh request's burst: the others are not slower than it", {{0, 200'000}, {0, 200'000}, {8 * kMiB, 200'000, 4s}},
       7s, {false, false, false}},
      {"one at a sixth of the others", {{0, 50'000}, {0, 300'000}, {0, 300'000}}, 6s, {true, false, false}},
      {"one a little slower", {{0, 150'000}, {0, 300'000}}, 6s, {false, false}},
      {"alone: nothing to compare with", {{0, 10'000}}, 6s, {false}},
      {"too new to judge", {{0, 50'000, 4s}, {0, 300'000}}, 6s, {false, false}},
      {"a burst inside another's window (its request's first megabytes came late)",
       {{0, 200'000}, {0, 200'000}, {0, 200'000, 0ms, 3 * kMiB, 5s}}, 6s, {false, false, false}},
      {"a stall of the client's: the server catches one up at once, the others go on",
       {{0, 200'000, 0ms, 0, 0ms, 3s, 7s}, {0, 200'000, 0ms, 0, 0ms, 3s, 7s}, {0, 200'000, 0ms, 0, 0ms, 3s, 7s, true}},
       7s, {false, false, false}},
      {"one at a sixth of the others, a burst of the others' inside the windows",
       {{0, 50'000}, {0, 300'000, 0ms, 2 * kMiB, 5s}, {0, 300'000}}, 6s, {true, false, false}},
  };
  for (const auto& [name, flows, run, slow] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(flagged(flows, run), slow);
  }
}

TEST(SlowConnection, AnEndedConnectionIsNoLongerTheYardstick) {
  const auto t0 = ConnectionSpeeds::Clock::time_point{} + 1h;
  ConnectionSpeeds speeds;
  for (auto at = 500ms; at <= 4s; at += 500ms) {
    speeds.sample(0, t0 + at, 100'000 * static_cast<std::uint64_t>(at.count()) / 1000);
    speeds.sample(1, t0 + at, 900'000 * static_cast<std::uint64_t>(at.count()) / 1000);
  }
  EXPECT_EQ(speeds.fastest_other(0), 900'000u);
  // A new attempt keeps its last figure until it has its own.
  speeds.begin(1);
  EXPECT_FALSE(speeds.current(1));
  EXPECT_EQ(speeds.fastest_other(0), 900'000u);
  speeds.forget(1);
  EXPECT_EQ(speeds.fastest_other(0), 0u);
  EXPECT_EQ(speeds.fastest_other(1), 100'000u);
}

// A server that holds every connection to the same rate once it has sent its first megabyte (a
// common per-connection limit): none of them is slower than another, however fast that first
// megabyte of a short request came.
TEST(SlowConnection, EquallyHeldConnectionsAreNeverFlagged) {
  rt::Runtime runtime;
  engine_test::TempDir dir;
  fixture::NginxServer nginx({.server_extra = "limit_rate_after 1m; limit_rate 200k;"});
  const std::uint64_t size = 16 * kMiB;
  fixture::write_pattern_file(nginx.root() / "even.bin", size);
  auto handle = download::start(runtime, request_for(nginx.url("/even.bin"), dir.path()), test_options(4));
  auto outcome = download::join_blocking(handle);
  ASSERT_TRUE(outcome) << joined(messages(handle));
  EXPECT_TRUE(fixture::file_matches_pattern(*outcome, size));
  for (const auto& m : messages(handle)) EXPECT_EQ(m.find("much slower"), std::string::npos) << m;
}

}  // namespace
}  // namespace slow_connection_test
