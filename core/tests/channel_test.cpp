#include "core/channel.h"
#include "core/runtime.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

using namespace std::chrono_literals;

TEST(Channel, ManyProducersOneConsumerDrainsEverything) {
  rt::Runtime runtime({.workers = 4});
  auto [tx, rx] = rt::channel<int>(4);
  std::vector<rt::JoinHandle<void>> producers;
  for (int p = 0; p < 8; ++p) {
    producers.push_back(rt::spawn(runtime, [tx, p]() mutable -> asio::awaitable<void> {
      for (int i = 0; i < 100; ++i) co_await tx.send(p * 1000 + i);
    }));
  }
  { auto drop = std::move(tx); }  // only the producers' copies remain
  auto consumer = rt::spawn(runtime, [rx = std::move(rx)]() mutable -> asio::awaitable<long> {
    long sum = 0;
    while (auto v = co_await rx.recv()) sum += *v;
    co_return sum;
  });
  long want = 0;
  for (int p = 0; p < 8; ++p)
    for (int i = 0; i < 100; ++i) want += p * 1000 + i;
  EXPECT_EQ(consumer.join_blocking().value(), want) << "all values arrive, then the end";
  for (auto& p : producers) EXPECT_TRUE(p.join_blocking().has_value());
}

TEST(Channel, FullChannelMakesTheSenderWait) {
  rt::Runtime runtime;
  auto [tx, rx] = rt::channel<int>(1);
  ASSERT_TRUE(tx.try_send(1));
  EXPECT_FALSE(tx.try_send(2)) << "capacity 1 is full";
  rt::Event sent;
  auto sender = rt::spawn(runtime, [&, tx]() mutable -> asio::awaitable<bool> {
    bool ok = co_await tx.send(2);
    sent.set();
    co_return ok;
  });
  EXPECT_FALSE(sent.wait_blocking_for(50ms)) << "no room yet";
  EXPECT_EQ(rx.try_recv(), 1);
  EXPECT_TRUE(sender.join_blocking().value());
  EXPECT_EQ(rx.try_recv(), 2);
}

TEST(Channel, SendFailsOnceTheReceiverIsGone) {
  rt::Runtime runtime;
  auto [tx, rx] = rt::channel<int>(1);
  ASSERT_TRUE(tx.try_send(1));
  auto blocked = rt::spawn(runtime, [tx]() mutable -> asio::awaitable<bool> { co_return co_await tx.send(2); });
  { auto gone = std::move(rx); }
  EXPECT_FALSE(blocked.join_blocking().value());
  EXPECT_FALSE(tx.try_send(3));
}

TEST(OneShot, CarriesOneValueOrTheSendersEnd) {
  rt::Runtime runtime;
  auto [tx, rx] = rt::oneshot<std::string>();
  auto waiter = rt::spawn(runtime, [rx = std::move(rx)]() mutable -> asio::awaitable<std::optional<std::string>> {
    co_return co_await rx.recv();
  });
  std::move(tx).send("done");
  EXPECT_EQ(waiter.join_blocking().value(), "done");

  auto [tx2, rx2] = rt::oneshot<int>();
  { auto dropped = std::move(tx2); }
  EXPECT_EQ(rx2.recv_blocking(), std::nullopt);
}

}  // namespace
