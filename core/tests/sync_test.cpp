#include "core/runtime.h"
#include "core/sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Marks its flag as the frame that holds it goes.
struct Gone {
  std::shared_ptr<std::atomic<bool>> flag;
  ~Gone() { flag->store(true); }
};

TEST(Notify, EveryWakeFromAnotherThreadReachesItsWaiter) {
  // Wakes that come before the wait, while it begins and while it is suspended, from a thread
  // outside the runtime: none is lost, none is counted twice.
  rt::Runtime runtime({.workers = 2, .blocking_threads = 1});
  constexpr int kRounds = 2000;
  rt::Notify notify;
  rt::Notify answered;
  std::atomic<int> woken{0};
  auto waiter = rt::spawn(runtime, [&]() -> asio::awaitable<void> {
    for (int i = 0; i < kRounds; ++i) {
      co_await notify.notified();
      woken.fetch_add(1);
      answered.notify_one();
    }
  });
  auto pacer = rt::spawn(runtime, [&]() -> asio::awaitable<void> {
    for (int i = 0; i < kRounds; ++i) {
      std::thread([&notify] { notify.notify_one(); }).join();
      co_await answered.notified();
    }
  });
  ASSERT_TRUE(waiter.join_blocking().has_value());
  ASSERT_TRUE(pacer.join_blocking().has_value());
  EXPECT_EQ(woken.load(), kRounds);
}

TEST(Notify, AnAbortedWaitPassesItsPlaceOnAndEndsItsTask) {
  rt::Runtime runtime({.workers = 2, .blocking_threads = 1});
  rt::Notify notify;
  std::promise<void> waiting;
  auto first = rt::spawn(runtime, [&]() -> asio::awaitable<void> {
    waiting.set_value();
    co_await notify.notified();
  });
  waiting.get_future().wait();
  first.abort();
  auto ended = first.join_blocking();
  ASSERT_FALSE(ended.has_value());
  EXPECT_EQ(ended.error().kind, rt::JoinError::Kind::Aborted);

  auto second = rt::spawn(runtime, [&]() -> asio::awaitable<int> {
    co_await notify.notified();
    co_return 7;
  });
  notify.notify_one();
  auto woke = second.join_blocking();
  ASSERT_TRUE(woke.has_value());
  EXPECT_EQ(*woke, 7);
}

TEST(Notify, WaitsNeverWokenGoWithTheRuntime) {
  // A task waiting for a notification, an event or a token that never comes is destroyed with its
  // runtime, and what its frame holds with it.
  rt::Notify notify;
  rt::Event event;
  rt::CancelToken token;
  std::vector<std::shared_ptr<std::atomic<bool>>> flags;
  for (int i = 0; i < 3; ++i) flags.push_back(std::make_shared<std::atomic<bool>>(false));
  {
    rt::Runtime runtime({.workers = 2, .blocking_threads = 1});
    std::atomic<int> suspended{0};
    std::vector<rt::JoinHandle<void>> tasks;
    tasks.push_back(rt::spawn(runtime, [&, flag = flags[0]]() -> asio::awaitable<void> {
      Gone gone{flag};
      suspended.fetch_add(1);
      co_await notify.notified();
    }));
    tasks.push_back(rt::spawn(runtime, [&, flag = flags[1]]() -> asio::awaitable<void> {
      Gone gone{flag};
      suspended.fetch_add(1);
      co_await event.wait();
    }));
    tasks.push_back(rt::spawn(runtime, [&, flag = flags[2]]() -> asio::awaitable<void> {
      Gone gone{flag};
      suspended.fetch_add(1);
      co_await token.cancelled();
    }));
    while (suspended.load() < 3) std::this_thread::sleep_for(1ms);
    for (const auto& flag : flags) EXPECT_FALSE(flag->load());
  }
  for (const auto& flag : flags) EXPECT_TRUE(flag->load()) << "a suspended task's frame outlived its runtime";
  // Their lines may still be used: nothing in them points at the runtime that went.
  notify.notify_one();
  event.set();
  token.cancel();
}

}  // namespace
