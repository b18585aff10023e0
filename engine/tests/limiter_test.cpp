/*
 * Checks a byte limiter first as plain arithmetic, then inside coroutines. The arithmetic tests
 * pass their own time points, so waits compare exactly and nothing sleeps: take books bytes and
 * returns the wait, while reserve returns a ticket whose wait is worked out anew by wait_left
 * after a rate change or refund. The last two tests put a coroutine behind a one-byte rate and
 * free it from the test thread, once through the rate and once through a token.
 */
#include "engine/transfer/limiter.h"

#include "core/runtime.h"

#include <gtest/gtest.h>

#include <future>
#include <tuple>

namespace {

using namespace std::chrono_literals;
using limiter::Clock;
using limiter::Limiter;

// The steps of a case share one limiter, and after counts from t0, not from the step before. At
// rate 1000, ten idle seconds leave 1000 bytes of credit, so taking 1500 owes 500 and waits 500
// ms.
TEST(Limiter, BucketArithmetic) {
  const auto t0 = Clock::time_point{} + 1h;
  struct Step {
    Clock::duration after;  // since t0
    std::uint64_t take;
    Clock::duration wait;
  };
  const std::tuple<const char*, std::uint64_t, std::vector<Step>> cases[] = {
      {"a fresh limiter has no credit", 1000, {{0s, 500, 500ms}}},
      {"idle credit is capped at one second", 1000, {{10s, 1500, 500ms}}},
      {"debt adds up across takes", 1000, {{0s, 500, 500ms}, {0s, 500, 1000ms}}},
      {"time pays the debt back", 1000, {{0s, 1000, 1000ms}, {1s, 1000, 1000ms}}},
      {"within credit there is no wait", 1000, {{2s, 400, 0s}, {2s, 600, 0s}, {2s, 1, 1ms}}},
      {"no rate never waits", 0, {{0s, 1u << 30, 0s}}},
  };
  for (const auto& [name, rate, steps] : cases) {
    SCOPED_TRACE(name);
    Limiter l(rate, t0);
    std::uint64_t total = 0;
    for (const auto& s : steps) {
      EXPECT_EQ(l.take(s.take, t0 + s.after), s.wait);
      total += s.take;
    }
    EXPECT_EQ(l.total(), total) << "every byte is counted, limited or not";
  }
}

TEST(Limiter, RefundsAndRateChanges) {
  const auto t0 = Clock::time_point{} + 1h;
  Limiter l(std::nullopt, t0);
  l.take(100, t0);
  l.refund(250);
  EXPECT_EQ(l.total(), 0u) << "a refund never takes the count below zero";

  l.set_rate(1000);
  EXPECT_TRUE(l.is_limited());
  EXPECT_EQ(l.take(1500, t0 + 1s), 500ms) << "refilled from creation, capped at one second";
  l.refund(500);
  EXPECT_EQ(l.take(0, t0 + 1s), 0s) << "refunded bytes pay the debt";

  l.set_rate(std::nullopt);
  EXPECT_FALSE(l.is_limited());
  l.set_rate(0);
  EXPECT_EQ(l.rate(), 0u);
}

TEST(Limiter, WaitingBytesFollowARateChange) {
  const auto t0 = Clock::time_point{} + 1h;
  Limiter l(1000, t0);
  const auto first = l.reserve(2000, t0);
  const auto second = l.reserve(1000, t0);
  EXPECT_EQ(l.wait_left(first, t0), 2s);
  EXPECT_EQ(l.wait_left(second, t0), 3s) << "queued behind the first";
  EXPECT_EQ(l.wait_left(first, t0 + 500ms), 1500ms);

  // By now 500 bytes are paid, leaving 1500 for the first and 2500 up to the end of the second: at
  // 3000 a second that is 500 ms and 833.3 ms.
  l.set_rate(3000, t0 + 500ms);
  EXPECT_EQ(l.wait_left(first, t0 + 500ms), 500ms) << "the half second before the change refilled at the old rate";
  EXPECT_EQ(l.wait_left(second, t0 + 500ms), 833'333'333ns);

  // Another half second pays 1500, so the second has 1000 bytes left, or 2 s at 500 a second.
  l.set_rate(500, t0 + 1s);
  EXPECT_EQ(l.wait_left(first, t0 + 1s), 0s);
  EXPECT_EQ(l.wait_left(second, t0 + 1s), 2s) << "a lowered rate lengthens the wait";

  l.refund(500);
  EXPECT_EQ(l.wait_left(second, t0 + 1s), 1s) << "refunded bytes move the waiting ones up";

  l.set_rate(std::nullopt, t0 + 1s);
  EXPECT_EQ(l.wait_left(second, t0 + 1s), 0s) << "no limit, no wait";
  EXPECT_EQ(l.total(), 2500u);
}

TEST(Limiter, ThrottleEndsWhenTheLimitIsRemoved) {
  rt::Runtime runtime;
  Limiter own(1);  // one byte per second: a megabyte would wait for days
  std::promise<void> started;
  auto waiter = rt::spawn(runtime, [&]() -> asio::awaitable<bool> {
    started.set_value();
    co_return co_await limiter::throttle_both(own, nullptr, 1 << 20, {});
  });
  // The promise is set before throttle_both is entered, so the limit may go before or during the
  // wait; the bytes must pass either way.
  started.get_future().wait();
  own.set_rate(std::nullopt);
  EXPECT_TRUE(waiter.join_blocking().value()) << "the bytes go through without a cancellation";
}

TEST(Limiter, CancelledThrottleStopsWaiting) {
  rt::Runtime runtime;
  Limiter own(1);  // one byte per second: a megabyte would wait for days
  rt::CancelToken token;
  std::promise<void> started;
  auto waiter = rt::spawn(runtime, [&]() -> asio::awaitable<bool> {
    started.set_value();
    co_return co_await limiter::throttle_both(own, nullptr, 1 << 20, token);
  });
  started.get_future().wait();
  token.cancel();
  EXPECT_FALSE(waiter.join_blocking().value());
}

}  // namespace
