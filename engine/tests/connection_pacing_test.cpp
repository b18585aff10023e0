/*
 * Checks when a download that runs on one connection should open another. worth_another_connection
 * weighs the time the remaining bytes need at the speed seen so far against the time a new
 * connection takes to start, and pace_check_due says when to ask that again. Times are passed in
 * as plain values, so no test waits.
 */
#include "engine/transfer/connection_pacing.h"

#include "engine/tests/test_values.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using download::PaceReading;
using planner::Planner;

using engine_test::kMiB;

// Connection 0 owns the whole file and has received `received` bytes of it.
Planner streaming(std::uint64_t size, std::uint64_t received) {
  auto p = Planner::single(size, 12288);
  // The work has to be handed out before accept can book bytes on it, and accept must take all of
  // them or the case would test another state than its name says.
  const auto first = p.next_work(0, std::nullopt);
  if (received > 0) {
    EXPECT_EQ(p.accept(0, first.from, received, false).bytes, received);
  }
  return p;
}

TEST(ConnectionPacing, AnotherConnectionOnlyWhenTheWorkLeftOutlastsItsStart) {
  struct Case {
    const char* name;
    std::uint64_t size;
    std::uint64_t received;
    std::chrono::steady_clock::duration elapsed;
    std::chrono::steady_clock::duration new_connection;
    bool want;
  };
  // Half a MiB per ms leaves about 18 ms of work for 10 MB, less than the 20 ms start, but about 2
  // s for 1 GiB. With nothing or only 2048 bytes received the speed is unknown, so elapsed time
  // must first reach a connection's start. In the last row, bytes times nanoseconds would exceed
  // 64 bits.
  const Case cases[] = {
      {"nothing yet, a new connection would not be quicker", 100 * kMiB, 0, 5ms, 20ms, false},
      {"nothing yet after a new connection's start", 100 * kMiB, 0, 20ms, 20ms, true},
      {"a small first piece tells little yet", kMiB, 2048, 5ms, 20ms, false},
      {"a small piece after a new connection's start", kMiB, 2048, 20ms, 20ms, true},
      // Half a MiB in 1 ms: the other half comes in another ms, long before a new connection.
      {"the rest is on its way", kMiB, kMiB / 2, 1ms, 20ms, false},
      {"10 MB at that speed take 20 ms", 10'000'000, kMiB / 2, 1ms, 20ms, false},
      {"1 GiB at that speed takes 2 s", 1024 * kMiB, kMiB / 2, 1ms, 20ms, true},
      {"a slow server: 1 MiB in 100 ms, 9 MiB left", 10 * kMiB, kMiB, 100ms, 20ms, true},
      {"a slow server near the end: too little left to split", 100'000, 80'000, 10s, 20ms, false},
      {"all received", kMiB, kMiB, 1s, 20ms, false},
      {"huge numbers do not overflow", std::uint64_t{1} << 50, 1, 24h, 400ms, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Planner p = streaming(c.size, c.received);
    const PaceReading reading{.received = c.received, .elapsed = c.elapsed, .new_connection = c.new_connection};
    EXPECT_EQ(download::worth_another_connection(p, reading), c.want);
  }
}

// Besides every new connection's start, the rule is asked again once connection 0 has waited an
// eighth of that for more of the first answer.
TEST(ConnectionPacing, AsksAgainOnceTheFirstAnswerGoesQuiet) {
  // A fixed moment, far enough from the clock's zero that the subtractions below stay positive.
  const auto t0 = std::chrono::steady_clock::time_point{} + 1h;
  struct Case {
    const char* name;
    std::chrono::milliseconds since_check;
    std::optional<std::chrono::milliseconds> waiting_for;  // connection 0 waits since now - this
    bool due;
  };
  const Case cases[] = {
      {"a new connection's start since the last check", 80ms, std::nullopt, true},
      {"connection 0 busy: not before a new connection's start", 79ms, std::nullopt, false},
      {"connection 0 waited a quiet spell", 20ms, 10ms, true},
      {"connection 0 waited less than a quiet spell", 20ms, 9ms, false},
      {"connection 0 waited long, the check was long ago too", 90ms, 50ms, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // first_answer_waiting stays unset while connection 0 is busy, which leaves only the full 80
    // ms as a reason.
    download::PaceTimes times{.last_check = t0 - c.since_check, .new_connection = 80ms};
    if (c.waiting_for) times.first_answer_waiting = t0 - *c.waiting_for;
    EXPECT_EQ(download::pace_check_due(times, t0), c.due);
  }
  // An eighth of 80 ms, the boundary between the 10 ms and 9 ms cases above.
  EXPECT_EQ(download::quiet_spell(80ms), 10ms);
}

}  // namespace
