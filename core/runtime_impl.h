/*
 * Moves a call onto a pool thread while its task stays suspended: the call leaves its result or
 * exception in the task's frame, then posts the completion handler back, and the resumed task
 * rethrows or returns.
 */
#pragma once
// Template bodies of core/runtime.h.

#include <asio/associated_executor.hpp>
#include <asio/async_result.hpp>
#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>

namespace rt {

template <class F, class R>
asio::awaitable<R> run_blocking(Runtime& rt, F fn) {
  return run_blocking_on<F, R>(rt.blocking_executor(), std::move(fn));
}

template <class F, class R>
asio::awaitable<R> run_blocking_on(asio::any_io_executor pool, F fn) {
  // The task's frame stays suspended until the handler is posted back, so the call may write into it.
  std::conditional_t<std::is_void_v<R>, bool, std::optional<R>> out{};
  std::exception_ptr failure;
  detail::BlockingContext* counted = detail::BlockingContext::of(pool);
  co_await asio::async_initiate<decltype(asio::use_awaitable), void()>(
      [&](auto handler) {
        // Counted before the post, since an on-demand pool starts its threads here: the first call
        // makes one busy against none started, so a thread comes up.
        if (counted) counted->call_begins();
        asio::post(pool, [&, counted, handler = std::move(handler)]() mutable {
          try {
            if constexpr (std::is_void_v<R>) {
              fn();
            } else {
              out.emplace(fn());
            }
          } catch (...) {
            failure = std::current_exception();
          }
          if (counted) counted->call_ends();
          // Read before the handler is moved from; posting there resumes the task on its own
          // executor, not on the pool thread.
          auto ex = asio::get_associated_executor(handler);
          asio::post(ex, std::move(handler));
        });
      },
      asio::use_awaitable);
  if (failure) std::rethrow_exception(failure);
  if constexpr (!std::is_void_v<R>) co_return std::move(*out);
}

}  // namespace rt
