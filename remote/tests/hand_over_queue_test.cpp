// The hand-over queue between finished handshakes and HTTP serving: a full queue makes senders
// wait (none is lost or stuck), entries come out in order, and closing it refuses and gives back.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "core/runtime.h"
#include "remote/internal/hand_over_queue.h"

namespace {

using Queue = remote::HandOverQueue<int>;

TEST(HandOverQueue, FullQueueHoldsTheSenderBackInOrder) {
  rt::Runtime runtime;
  Queue queue(2);
  std::atomic<int> pushed{0};
  auto sender = rt::spawn(runtime, [&]() -> asio::awaitable<bool> {
    for (int i = 1; i <= 5; ++i) {
      int item = i;
      if (!co_await queue.push(item)) co_return false;
      ++pushed;
    }
    co_return true;
  });
  std::vector<int> got;
  for (int pops = 0; pops < 5; ++pops) {
    auto item = rt::block_on(runtime, queue.pop());
    ASSERT_TRUE(item.has_value() && item->has_value());
    got.push_back(**item);
    // Two places: the sender can be at most two entries ahead of what was taken.
    EXPECT_LE(pushed.load(), pops + 1 + 2);
    EXPECT_LE(queue.size(), 2U);
  }
  EXPECT_EQ(got, (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(sender.join_blocking(), true);
}

TEST(HandOverQueue, ManySendersAtOnceAllGetThrough) {
  rt::Runtime runtime{rt::Runtime::Options{.workers = 4, .blocking_threads = 1}};
  Queue queue(3);
  constexpr int kSenders = 40;
  std::vector<rt::JoinHandle<bool>> senders;
  for (int i = 0; i < kSenders; ++i)
    senders.push_back(rt::spawn(runtime, [&queue, i]() -> asio::awaitable<bool> {
      int item = i;
      co_return co_await queue.push(item);
    }));
  std::vector<int> got;
  for (int i = 0; i < kSenders; ++i) {
    auto item = rt::block_on(runtime, queue.pop());
    ASSERT_TRUE(item.has_value() && item->has_value());
    got.push_back(**item);
  }
  std::ranges::sort(got);
  for (int i = 0; i < kSenders; ++i) EXPECT_EQ(got[i], i);
  for (auto& s : senders) EXPECT_EQ(s.join_blocking(), true);
}

TEST(HandOverQueue, ClosingRefusesWaitingSendersAndGivesBackTheQueued) {
  rt::Runtime runtime;
  Queue queue(1);
  int first = 7;
  ASSERT_EQ(rt::block_on(runtime, queue.push(first)), true);
  int held = 8;  // stays with its sender when refused
  auto waiting = rt::spawn(runtime, [&]() -> asio::awaitable<bool> { co_return co_await queue.push(held); });
  EXPECT_EQ(queue.close(), std::vector<int>{7});
  EXPECT_EQ(waiting.join_blocking(), false);
  EXPECT_EQ(held, 8);
  int late = 9;
  EXPECT_EQ(rt::block_on(runtime, queue.push(late)), false);
  const auto none = rt::block_on(runtime, queue.pop());
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(none->has_value());
}

}  // namespace
