#include "core/cancel_token.h"
#include "core/runtime.h"
#include "core/sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

namespace {

using namespace std::chrono_literals;

TEST(CancelToken, ParentReachesChildrenButNotTheOtherWay) {
  rt::CancelToken download;
  auto workers = download.child();
  auto one_worker = workers.child();

  one_worker.cancel();
  EXPECT_TRUE(one_worker.is_cancelled());
  EXPECT_FALSE(workers.is_cancelled());
  EXPECT_FALSE(download.is_cancelled());

  auto other_worker = workers.child();
  download.cancel();
  EXPECT_TRUE(workers.is_cancelled());
  EXPECT_TRUE(other_worker.is_cancelled());
  EXPECT_TRUE(download.child().is_cancelled()) << "a child of a cancelled token starts cancelled";
}

TEST(CancelToken, CallbacksRunOnceAndNotAfterTheirRegistrationEnds) {
  rt::CancelToken token;
  int kept = 0, dropped = 0;
  auto registration = token.on_cancel([&] { ++kept; });
  { auto gone = token.on_cancel([&] { ++dropped; }); }
  token.cancel();
  token.cancel();
  EXPECT_EQ(kept, 1);
  EXPECT_EQ(dropped, 0);

  int late = 0;
  auto after = token.on_cancel([&] { ++late; });
  EXPECT_EQ(late, 1) << "registering on a cancelled token runs the callback at once";
}

TEST(CancelToken, UntilCancelledRacesAWaitAgainstTheToken) {
  rt::Runtime runtime;
  rt::CancelToken token;
  std::promise<void> waiting;
  auto slow = rt::spawn(runtime, [&]() -> asio::awaitable<std::expected<int, rt::Cancelled>> {
    waiting.set_value();
    co_return co_await rt::until_cancelled(token.child(), [&]() -> asio::awaitable<int> {
      co_await rt::sleep_for(1h);
      co_return 1;
    }());
  });
  waiting.get_future().wait();
  token.cancel();
  auto r = slow.join_blocking();
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(*r, std::unexpected(rt::Cancelled{}));

  rt::CancelToken idle;
  auto quick = rt::block_on(runtime, [&]() -> asio::awaitable<std::expected<int, rt::Cancelled>> {
    co_return co_await rt::until_cancelled(idle, []() -> asio::awaitable<int> { co_return 5; }());
  }());
  EXPECT_EQ(quick.value(), 5);
}

TEST(CancelToken, CancelFromManyThreadsWhileTasksWait) {
  rt::Runtime runtime({.workers = 4});
  for (int round = 0; round < 50; ++round) {
    rt::CancelToken token;
    std::vector<rt::JoinHandle<bool>> sleepers;
    for (int i = 0; i < 8; ++i) {
      sleepers.push_back(rt::spawn(runtime, [token]() -> asio::awaitable<bool> {
        co_return co_await rt::sleep_for(1h, token.child());
      }));
    }
    std::thread a([&] { token.cancel(); });
    std::thread b([&] { token.cancel(); });
    a.join();
    b.join();
    for (auto& s : sleepers) EXPECT_FALSE(s.join_blocking().value());
  }
}

// The waits that take a token or a time limit themselves (no second coroutine racing them): each
// ends by what came first, and an abort of the waiting task still ends it.
TEST(CancelToken, WaitsWithATokenOrALimitEndByWhatCameFirst) {
  using namespace std::chrono_literals;
  rt::Runtime runtime;
  enum class Then { set, cancel, nothing };
  struct Case {
    const char* name;
    Then then;
    bool expected;
  };
  for (const Case c : {Case{"set while waiting", Then::set, true}, Case{"cancelled while waiting", Then::cancel, false}}) {
    SCOPED_TRACE(c.name);
    rt::Event event;
    rt::CancelToken token;
    std::promise<void> waiting;
    auto waiter = rt::spawn(runtime, [&]() -> asio::awaitable<bool> {
      waiting.set_value();
      co_return co_await event.wait(token);
    });
    waiting.get_future().wait();
    if (c.then == Then::set) event.set();
    if (c.then == Then::cancel) token.cancel();
    EXPECT_EQ(waiter.join_blocking().value(), c.expected);
    event.set();  // a waiter that left the line is not woken again
  }
  rt::Event already;
  already.set();
  rt::CancelToken cancelled;
  cancelled.cancel();
  rt::Event never;
  EXPECT_TRUE(rt::block_on(runtime, already.wait(rt::CancelToken{})).value());
  EXPECT_FALSE(rt::block_on(runtime, never.wait(cancelled)).value());
  EXPECT_FALSE(rt::block_on(runtime, never.wait_for(5ms)).value());
  EXPECT_TRUE(rt::block_on(runtime, already.wait_for(1h)).value());

  rt::Event later;
  auto timed = rt::spawn(runtime, [&]() -> asio::awaitable<bool> { co_return co_await later.wait_for(1h); });
  later.set();
  EXPECT_TRUE(timed.join_blocking().value());

  // A sleep with a token that ran its time, and one whose whole task was aborted meanwhile.
  EXPECT_TRUE(rt::block_on(runtime, rt::sleep_for(1ms, rt::CancelToken{})).value());
  std::atomic<bool> went_on{false};
  std::promise<void> sleeping;
  auto aborted = rt::spawn(runtime, [&]() -> asio::awaitable<void> {
    sleeping.set_value();
    (void)co_await rt::sleep_for(1h, rt::CancelToken{});
    went_on = true;
  });
  sleeping.get_future().wait();
  aborted.abort();
  const auto ended = aborted.join_blocking();
  ASSERT_FALSE(ended.has_value());
  EXPECT_EQ(ended.error().kind, rt::JoinError::Kind::Aborted);
  EXPECT_FALSE(went_on);
}

}  // namespace
