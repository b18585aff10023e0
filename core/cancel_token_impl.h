/*
 * Races the work against the token with Asio's || operator and turns the index of the winner, 0
 * for the work, into the result or Cancelled.
 */
#pragma once
// Template bodies of core/cancel_token.h.

#include <asio/experimental/awaitable_operators.hpp>

#include <optional>
#include <type_traits>
#include <utility>

namespace rt {
namespace detail {

// Makes the work an awaitable of void that delivers its value through out, which must outlive this
// coroutine.
template <class T>
asio::awaitable<void> store_result(asio::awaitable<T> work, std::optional<T>& out) {
  out.emplace(co_await std::move(work));
}

}  // namespace detail

template <class T>
asio::awaitable<std::expected<T, Cancelled>> until_cancelled(CancelToken token, asio::awaitable<T> work) {
  using namespace asio::experimental::awaitable_operators;
  // An awaitable starts only when awaited, so here the work never runs.
  if (token.is_cancelled()) co_return std::unexpected(Cancelled{});
  if constexpr (std::is_void_v<T>) {
    auto winner = co_await (std::move(work) || token.cancelled());
    if (winner.index() == 0) co_return std::expected<void, Cancelled>{};
    co_return std::unexpected(Cancelled{});
  } else {
    std::optional<T> out;
    auto winner = co_await (detail::store_result(std::move(work), out) || token.cancelled());
    if (winner.index() == 0 && out) co_return std::move(*out);
    co_return std::unexpected(Cancelled{});
  }
}

}  // namespace rt
