/*
 * Suspends a coroutine on a timer that a wake-up moves into the past, so a signal, a deadline and
 * a task's cancellation all end the same wait. Event and Notify each keep a line of weak waiter
 * references under a mutex: the signalling side takes waiters out under the lock and wakes them
 * after releasing it, and a wait that ends without a signal leaves the line itself. Blocking
 * threads wait on Event's condition variable instead.
 */
#include "core/sync.h"

#include <asio/post.hpp>
#include <asio/redirect_error.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include <algorithm>
#include <system_error>

namespace rt {
namespace detail {

Waiter::Waiter(const asio::any_io_executor& ex) : timer_(ex, std::chrono::steady_clock::time_point::max()) {}

void Waiter::wake() {
  if (woken_.exchange(true, std::memory_order_acq_rel)) return;
  // The timer belongs to the waiter's strand: touch it only there. An expiry in the past also
  // covers a wake that arrives before the wait has started.
  asio::post(timer_.get_executor(), [self = shared_from_this()] {
    // The captured reference keeps the timer alive if the wait has already seen the flag and let
    // go of its waiter. Moving the expiry also aborts a wait in progress.
    self->timer_.expires_at(std::chrono::steady_clock::time_point::min());
  });
}

asio::awaitable<void> Waiter::wait() {
  while (!woken()) {
    std::error_code ec;
    co_await timer_.async_wait(asio::redirect_error(asio::use_awaitable, ec));
    // A wake ends the pending wait with operation_aborted too, so the flag is tested before the
    // error; an abort without the flag is the task's cancellation.
    if (woken()) break;
    if (ec == asio::error::operation_aborted) throw std::system_error(ec);
  }
}

asio::awaitable<bool> Waiter::wait_until(std::chrono::steady_clock::time_point deadline) {
  // On the waiter's strand: a wake that comes after this check moves the expiry to the past
  // behind it, so the wait below ends at once.
  if (woken()) co_return true;
  timer_.expires_at(deadline);
  std::error_code ec;
  co_await timer_.async_wait(asio::redirect_error(asio::use_awaitable, ec));
  if (woken()) co_return true;
  if (ec == asio::error::operation_aborted) throw std::system_error(ec);
  co_return false;
}

}  // namespace detail

std::chrono::steady_clock::time_point deadline_after(std::chrono::steady_clock::duration d) {
  using Clock = std::chrono::steady_clock;
  const auto now = Clock::now();
  if (d <= Clock::duration::zero()) return now;
  // Compared by subtraction because now + d could overflow: with a largest time of 100 and now at
  // 30, a d of 80 exceeds the 70 left and gives 100, not 110.
  if (d >= Clock::time_point::max() - now) return Clock::time_point::max();
  return now + d;
}

void Event::set() {
  std::vector<std::weak_ptr<detail::Waiter>> waiters;
  {
    std::lock_guard lock(mu_);
    if (set_) return;
    set_ = true;
    waiters.swap(waiters_);
  }
  cv_.notify_all();
  for (auto& w : waiters)
    if (const auto waiter = w.lock()) waiter->wake();
}

bool Event::is_set() const {
  std::lock_guard lock(mu_);
  return set_;
}

std::shared_ptr<detail::Waiter> Event::join_line(const asio::any_io_executor& ex) {
  std::lock_guard lock(mu_);
  // Testing the flag and joining happen under one lock, so set() is either seen here or finds the
  // waiter in the line.
  if (set_) return nullptr;
  auto waiter = std::make_shared<detail::Waiter>(ex);
  waiters_.push_back(waiter);
  return waiter;
}

void Event::leave_line(const std::shared_ptr<detail::Waiter>& waiter) {
  std::lock_guard lock(mu_);
  std::erase_if(waiters_, [&](const std::weak_ptr<detail::Waiter>& w) {
    const auto held = w.lock();
    return !held || held == waiter;
  });
}

asio::awaitable<void> Event::wait() {
  auto waiter = join_line(co_await asio::this_coro::executor);
  if (!waiter) co_return;
  try {
    co_await waiter->wait();
  } catch (...) {
    leave_line(waiter);
    throw;
  }
}

asio::awaitable<bool> Event::wait(CancelToken token) {
  if (token.is_cancelled()) co_return false;
  auto waiter = join_line(co_await asio::this_coro::executor);
  if (!waiter) co_return true;
  {
    // The cancellation wakes the same waiter; the registration is gone before the waiter is.
    auto registration = token.on_cancel([waiter] { waiter->wake(); });
    try {
      co_await waiter->wait();
    } catch (...) {
      leave_line(waiter);
      throw;
    }
  }
  // Either source may have woken the waiter, so the token decides: if both fired, the answer is
  // false. Without a cancellation it was set(), which has already emptied the line.
  if (!token.is_cancelled()) co_return true;
  leave_line(waiter);
  co_return false;
}

asio::awaitable<bool> Event::wait_for(std::chrono::steady_clock::duration limit) {
  const auto deadline = deadline_after(limit);
  auto waiter = join_line(co_await asio::this_coro::executor);
  if (!waiter) co_return true;
  bool woken = false;
  try {
    woken = co_await waiter->wait_until(deadline);
  } catch (...) {
    leave_line(waiter);
    throw;
  }
  if (woken) co_return true;
  leave_line(waiter);
  // Asked again, as set() may have come between the deadline and leaving the line.
  co_return is_set();
}

void Event::wait_blocking() {
  std::unique_lock lock(mu_);
  cv_.wait(lock, [&] { return set_; });
}

bool Event::wait_blocking_for(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mu_);
  return cv_.wait_for(lock, timeout, [&] { return set_; });
}

void Notify::notify_one() {
  std::shared_ptr<detail::Waiter> waiter;
  {
    std::lock_guard lock(mu_);
    // Places whose wait went with its runtime are passed over.
    while (!waiter && !waiters_.empty()) {
      waiter = waiters_.front().lock();
      waiters_.erase(waiters_.begin());
    }
    // The permit is a flag, not a count: three calls with nobody waiting let one later notified()
    // pass at once.
    if (!waiter) {
      permit_ = true;
      return;
    }
  }
  waiter->wake();
}

void Notify::close() {
  std::vector<std::weak_ptr<detail::Waiter>> waiters;
  {
    std::lock_guard lock(mu_);
    closed_ = true;
    waiters.swap(waiters_);
  }
  for (auto& w : waiters)
    if (const auto waiter = w.lock()) waiter->wake();
}

asio::awaitable<void> Notify::notified() {
  auto ex = co_await asio::this_coro::executor;
  std::shared_ptr<detail::Waiter> waiter;
  {
    std::lock_guard lock(mu_);
    if (closed_) co_return;
    if (permit_) {
      permit_ = false;
      co_return;
    }
    waiter = std::make_shared<detail::Waiter>(ex);
    waiters_.push_back(waiter);
  }
  try {
    co_await waiter->wait();
  } catch (...) {
    bool handed_over = false;
    {
      std::lock_guard lock(mu_);
      auto it = std::find_if(waiters_.begin(), waiters_.end(),
                             [&](const std::weak_ptr<detail::Waiter>& w) { return w.lock() == waiter; });
      if (it != waiters_.end()) {
        waiters_.erase(it);
      } else {
        // Gone from the line means notify_one() or close() took it. After close() there is no
        // wake-up to pass on; otherwise it is handed over outside this lock, because notify_one()
        // takes the same mutex.
        handed_over = !closed_;
      }
    }
    // A wake-up given to a waiter that was cancelled at the same moment goes to the next one.
    if (handed_over) notify_one();
    throw;
  }
}

}  // namespace rt
