#include "mcp/internal/call_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>
#include <vector>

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

// A start held at the bound is not let in as each call ends, but once the calls in flight are
// down to the mark: a burst wakes the reader once for a few calls. The calls it has not read
// meanwhile keep the threads busy.
TEST(CallThreads, AStartHeldAtTheBoundGoesOnOnceAFewCallsHaveEnded) {
  mcp::CallThreads threads({.threads = 2, .in_flight = 6});
  ASSERT_EQ(threads.resume_at(), 4u) << "half the room beyond the threads";
  constexpr int kCalls = 6;
  std::vector<std::promise<void>> releases(kCalls);
  std::atomic<int> ended{0};
  std::atomic<int> running{0};
  for (int i = 0; i < kCalls; ++i)
    threads.start([released = releases[i].get_future().share(), &ended, &running] {
      ++running;
      released.wait();
      ++ended;
    });
  std::atomic<int> ended_when_let_in{-1};
  std::thread caller([&] {
    threads.start([] {});
    ended_when_let_in = ended.load();
  });
  const auto until = [](const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    return done();
  };
  ASSERT_TRUE(until([&] { return running.load() == 2; }, std::chrono::seconds(30)));
  // The caller's start is held before any call ends (its thread may run late on a busy machine).
  ASSERT_TRUE(until([&] { return threads.held_starts() == 1; }, std::chrono::seconds(30)));
  releases[0].set_value();
  // The freed thread takes the next waiting call; the start is still held with five in flight.
  ASSERT_TRUE(until([&] { return running.load() == 3; }, std::chrono::seconds(30)));
  EXPECT_FALSE(until([&] { return ended_when_let_in.load() >= 0; }, std::chrono::milliseconds(300)))
      << "let in when one call of six had ended";
  releases[1].set_value();
  ASSERT_TRUE(until([&] { return ended_when_let_in.load() >= 0; }, std::chrono::seconds(30)));
  EXPECT_EQ(ended_when_let_in.load(), 2);
  for (int i = 2; i < kCalls; ++i) releases[i].set_value();
  caller.join();
  threads.join_all();
  EXPECT_EQ(ended.load(), kCalls);
}
