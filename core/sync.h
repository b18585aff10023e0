#pragma once
// Wake-up primitives for coroutines on the runtime. `Event` is set once and releases every waiter;
// `Notify` wakes one waiter at a time and keeps a permit when nobody waits, so a wake-up that comes
// between a check and the wait is never lost. Both may be signalled from any thread; waiting
// coroutines must run on a strand (every task started by `rt::spawn` does).

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/steady_timer.hpp>

#include "core/cancel_token.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace rt {
namespace detail {

// One suspended coroutine. wake() may come from any thread, before or during wait().
class Waiter : public std::enable_shared_from_this<Waiter> {
 public:
  explicit Waiter(const asio::any_io_executor& ex);
  void wake();
  [[nodiscard]] bool woken() const { return woken_.load(std::memory_order_acquire); }
  // Returns once woken; throws asio's operation_aborted when the waiting coroutine is cancelled first.
  asio::awaitable<void> wait();
  // The same with a deadline: true once woken, false when the deadline passed first.
  asio::awaitable<bool> wait_until(std::chrono::steady_clock::time_point deadline);

 private:
  asio::steady_timer timer_;
  std::atomic<bool> woken_{false};
};

}  // namespace detail

// `now + d`, the latest time point for a wait too long to add.
[[nodiscard]] std::chrono::steady_clock::time_point deadline_after(std::chrono::steady_clock::duration d);

class Event {
 public:
  void set();
  [[nodiscard]] bool is_set() const;
  asio::awaitable<void> wait();
  // True once set, false when `token` was cancelled first (or before), without a second coroutine
  // racing the first: a burst of waits costs no thrown cancellation each.
  asio::awaitable<bool> wait(CancelToken token);
  // True once set, false when `limit` passed first.
  asio::awaitable<bool> wait_for(std::chrono::steady_clock::duration limit);
  // For threads outside the runtime; never call from a runtime worker.
  void wait_blocking();
  [[nodiscard]] bool wait_blocking_for(std::chrono::milliseconds timeout);

 private:
  // A waiter in the line, or none when the event is set already.
  std::shared_ptr<detail::Waiter> join_line(const asio::any_io_executor& ex);
  void leave_line(const std::shared_ptr<detail::Waiter>& waiter);

  mutable std::mutex mu_;
  std::condition_variable cv_;
  bool set_ = false;
  // Held by their waits: a wait destroyed with its runtime leaves an empty place here, not a
  // waiter whose timer points at the runtime that went.
  std::vector<std::weak_ptr<detail::Waiter>> waiters_;
};

class Notify {
 public:
  // Wakes the oldest waiter, or leaves one permit for the next notified().
  void notify_one();
  // Wakes every waiter now and every later notified() at once: for shutting a channel down.
  void close();
  asio::awaitable<void> notified();

 private:
  std::mutex mu_;
  bool permit_ = false;
  bool closed_ = false;
  // Oldest first, held by their waits (as the event's). Seldom more than one: a vector, which
  // costs nothing until a waiter comes (an empty deque holds two blocks, and a download makes a
  // few of these).
  std::vector<std::weak_ptr<detail::Waiter>> waiters_;
};

}  // namespace rt
