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

}  // namespace
