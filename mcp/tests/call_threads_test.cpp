#include "mcp/internal/call_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

// A long session of calls, each answered before the next: the threads of ended calls are joined
// as new ones start, instead of piling up until the input ends.
TEST(CallThreads, EndedCallsAreJoinedAsNewOnesStart) {
  mcp::CallThreads threads;
  std::atomic<int> ran{0};
  for (int i = 0; i < 500; ++i) {
    std::promise<void> answered;
    auto waited = answered.get_future();
    threads.start([&ran, &answered] {
      ++ran;
      answered.set_value();
    });
    waited.wait();
  }
  EXPECT_LE(threads.held(), 8u);
  threads.join_all();
  EXPECT_EQ(threads.held(), 0u);
  EXPECT_EQ(ran.load(), 500);
}

// Calls still running are kept until they end.
TEST(CallThreads, RunningCallsAreKept) {
  mcp::CallThreads threads;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  for (int i = 0; i < 4; ++i) threads.start([released] { released.wait(); });
  EXPECT_EQ(threads.held(), 4u);
  release.set_value();
  threads.join_all();
  EXPECT_EQ(threads.held(), 0u);
}
