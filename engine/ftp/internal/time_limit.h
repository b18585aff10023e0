#pragma once
// Bounds one awaitable by a duration.

#include <asio/awaitable.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include <chrono>
#include <optional>
#include <utility>

namespace ftp::detail {

// The work's result, or nothing when `limit` passed first (the work is then cancelled at its
// current wait). A limit too large for the clock means none.
template <class T>
asio::awaitable<std::optional<T>> within(asio::awaitable<T> work, std::chrono::nanoseconds limit) {
  using namespace asio::experimental::awaitable_operators;
  using Clock = std::chrono::steady_clock;
  const auto now = Clock::now();
  if (limit.count() > 0 &&
      limit > std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::time_point::max() - now)) {
    co_return co_await std::move(work);
  }
  asio::steady_timer timer(co_await asio::this_coro::executor);
  timer.expires_at(now + std::chrono::duration_cast<Clock::duration>(limit));
  auto expire = timer.async_wait(asio::use_awaitable);
  auto first = co_await (std::move(work) || std::move(expire));
  if (first.index() == 0) co_return std::move(std::get<0>(first));
  co_return std::nullopt;
}

}  // namespace ftp::detail
