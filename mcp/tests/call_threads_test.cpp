#include "mcp/internal/call_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

// A long session of calls, each answered before the next: the thread of an ended call takes the
// next one, instead of threads piling up until the input ends.
TEST(CallThreads, EndedCallsLeaveTheirThreadToTheNextCall) {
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
  EXPECT_LE(threads.held(), 16u) << "500 calls one after the other";
  threads.join_all();
  EXPECT_EQ(threads.held(), 0u);
  EXPECT_EQ(ran.load(), 500);
}

// Calls running at once each have a thread, also when a free thread was there before them; calls
// started before join_all all run.
TEST(CallThreads, RunningCallsEachHaveAThread) {
  mcp::CallThreads threads;
  std::promise<void> first;
  auto first_done = first.get_future();
  threads.start([&first] { first.set_value(); });
  first_done.wait();

  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> running{0};
  for (int i = 0; i < 4; ++i)
    threads.start([released, &running] {
      ++running;
      released.wait();
    });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (running.load() < 4 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  EXPECT_EQ(running.load(), 4) << "the calls waited for each other";
  // The first call's thread took one of them, unless it was still on its way back.
  EXPECT_GE(threads.held(), 4u);
  EXPECT_LE(threads.held(), 5u);
  release.set_value();

  std::atomic<int> late{0};
  for (int i = 0; i < 10; ++i) threads.start([&late] { ++late; });
  threads.join_all();
  EXPECT_EQ(late.load(), 10);
  EXPECT_EQ(threads.held(), 0u);
}

// Beyond its bound of calls in flight, start waits until one ends; the pool never grows past its
// size, and the calls beyond it wait for a thread.
TEST(CallThreads, StartWaitsWhileTheCallsInFlightAreAtTheirBound) {
  mcp::CallThreads threads({.threads = 2, .in_flight = 3});
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> running{0};
  for (int i = 0; i < 3; ++i)
    threads.start([released, &running] {
      ++running;
      released.wait();
    });
  EXPECT_EQ(threads.held(), 2u);
  std::atomic<bool> fourth_started{false};
  std::thread caller([&] {
    threads.start([] {});
    fourth_started = true;
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (running.load() < 2 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  EXPECT_EQ(running.load(), 2) << "a call beyond the pool's size ran";
  EXPECT_FALSE(fourth_started) << "a call beyond the bound in flight was taken in";
  release.set_value();
  caller.join();
  threads.join_all();
  EXPECT_EQ(running.load(), 3);
}
