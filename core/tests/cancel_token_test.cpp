#include "core/cancel_token.h"
#include "core/runtime.h"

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

}  // namespace
