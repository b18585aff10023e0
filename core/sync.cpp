#include "core/sync.h"

#include <asio/associated_cancellation_slot.hpp>
#include <asio/associated_executor.hpp>
#include <asio/async_result.hpp>
#include <asio/execution/context.hpp>
#include <asio/defer.hpp>
#include <asio/post.hpp>
#include <asio/query.hpp>
#include <asio/redirect_error.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include <algorithm>
#include <cstdint>
#include <system_error>

namespace rt {
namespace detail {

// The waits of one execution context whose coroutines' completions a Waiter keeps. At the
// context's shutdown the ones never woken are destroyed with its other pending work, and their
// coroutines' frames with them, as a timer's wait would be.
class SuspendedWaits : public asio::execution_context::service {
 public:
  static inline asio::execution_context::id id;
  explicit SuspendedWaits(asio::execution_context& context) : service(context) {}

  // The list of `executor`'s context, found once per thread and context.
  static SuspendedWaits& of(const asio::any_io_executor& executor) {
    asio::execution_context& context = asio::query(executor, asio::execution::context);
    struct Found {
      asio::execution_context* context = nullptr;
      SuspendedWaits* waits = nullptr;
      std::uint64_t generation = 0;
    };
    thread_local Found found;
    const std::uint64_t now = generation_.load(std::memory_order_acquire);
    if (found.context != &context || found.generation != now) {
      found = Found{&context, &asio::use_service<SuspendedWaits>(context), now};
    }
    return *found.waits;
  }

  // Under the waiter's lock.
  void list(Waiter& w) {
    std::lock_guard lock(mu_);
    if (shut_) return;
    w.previous_ = nullptr;
    w.next_ = first_;
    if (first_) first_->previous_ = &w;
    first_ = &w;
    w.listed_ = true;
    w.line_ = this;
  }

  // Under the waiter's lock, or from its destructor.
  void unlist(Waiter& w) {
    std::lock_guard lock(mu_);
    w.line_ = nullptr;
    if (!w.listed_) return;
    if (w.previous_) {
      w.previous_->next_ = w.next_;
    } else {
      first_ = w.next_;
    }
    if (w.next_) w.next_->previous_ = w.previous_;
    w.previous_ = w.next_ = nullptr;
    w.listed_ = false;
  }

  void shutdown() override {
    std::vector<std::shared_ptr<Waiter>> held;
    {
      std::lock_guard lock(mu_);
      shut_ = true;
      for (Waiter* w = first_; w;) {
        Waiter* next = w->next_;
        // One whose last owner is gone is in its destructor, waiting for this lock: it finds
        // itself unlisted.
        if (auto owner = w->weak_from_this().lock()) held.push_back(std::move(owner));
        w->previous_ = w->next_ = nullptr;
        w->listed_ = false;
        w->line_ = nullptr;
        w = next;
      }
      first_ = nullptr;
    }
    generation_.fetch_add(1, std::memory_order_acq_rel);
    // Outside the lock: the frames destroyed may hold other waiters.
    for (auto& w : held) {
      Waiter::Resume dropped = w->take_resume();
    }
  }

 private:
  // Moves on whenever a context's list shuts down, so that no thread keeps finding a list by the
  // address of a context that is gone.
  static inline std::atomic<std::uint64_t> generation_{0};
  std::mutex mu_;
  Waiter* first_ = nullptr;
  bool shut_ = false;
};

Waiter::Waiter(const asio::any_io_executor& ex) : executor_(ex) {}

Waiter::~Waiter() {
  if (line_) line_->unlist(*this);
}

Waiter::Resume Waiter::take_resume() {
  std::lock_guard lock(mu_);
  Resume resume = std::move(resume_);
  resume_ = nullptr;
  if (line_) line_->unlist(*this);
  return resume;
}

void Waiter::wake() {
  Resume resume;
  bool timed = false;
  {
    std::lock_guard lock(mu_);
    if (woken_.exchange(true, std::memory_order_acq_rel)) return;
    resume = std::move(resume_);
    resume_ = nullptr;
    if (line_) line_->unlist(*this);
    timed = timed_;
  }
  if (resume) {
    resume(false);
    return;
  }
  // Nothing waits yet, or a wait with a deadline does: the first finds woken() set when it comes.
  if (!timed) return;
  // The timer belongs to the waiter's strand: touch it only there. An expiry in the past also
  // covers a wake that arrives before the timer's wait has started.
  asio::defer(executor_, [self = shared_from_this()] {
    self->timer_->expires_at(std::chrono::steady_clock::time_point::min());
  });
}

asio::awaitable<void> Waiter::wait() {
  if (woken()) co_return;
  const bool aborted = co_await asio::async_initiate<decltype(asio::use_awaitable), void(bool)>(
      [this](auto handler) {
        auto slot = asio::get_associated_cancellation_slot(handler);
        // Handed to the coroutine's own executor: never run inside the call that ends the wait. As a
        // continuation: woken from a worker (the usual case: another strand's handler), it runs on
        // that worker once the waker's handler is done instead of waking a second worker for it.
        Resume resume = [handler = std::move(handler)](bool result) mutable {
          auto executor = asio::get_associated_executor(handler);
          asio::defer(executor, [handler = std::move(handler), result]() mutable { std::move(handler)(result); });
        };
        {
          std::lock_guard lock(mu_);
          if (!woken_.load(std::memory_order_acquire)) {
            resume_ = std::move(resume);
            SuspendedWaits::of(executor_).list(*this);
          }
        }
        if (resume) {
          resume(false);  // woken since the check above
          return;
        }
        // The coroutine's cancellation (its task dropped, the losing side of an `||`) ends the
        // wait; the slot is signalled on the coroutine's strand.
        if (slot.is_connected()) {
          slot.assign([weak = weak_from_this()](asio::cancellation_type) {
            if (auto self = weak.lock()) {
              if (auto r = self->take_resume()) r(true);
            }
          });
        }
      },
      asio::use_awaitable);
  if (woken()) co_return;
  if (aborted) throw std::system_error(asio::error::operation_aborted);
}

asio::awaitable<bool> Waiter::wait_until(std::chrono::steady_clock::time_point deadline) {
  // On the waiter's strand: a wake that comes after this check moves the expiry to the past
  // behind it, so the wait below ends at once.
  {
    std::lock_guard lock(mu_);
    if (woken_.load(std::memory_order_acquire)) co_return true;
    if (!timer_) timer_.emplace(executor_);
    timed_ = true;
  }
  timer_->expires_at(deadline);
  std::error_code ec;
  co_await timer_->async_wait(asio::redirect_error(asio::use_awaitable, ec));
  if (woken()) co_return true;
  if (ec == asio::error::operation_aborted) throw std::system_error(ec);
  co_return false;
}

}  // namespace detail

std::chrono::steady_clock::time_point deadline_after(std::chrono::steady_clock::duration d) {
  using Clock = std::chrono::steady_clock;
  const auto now = Clock::now();
  if (d <= Clock::duration::zero()) return now;
  if (d >= Clock::time_point::max() - now) return Clock::time_point::max();
  return now + d;
}

void Event::set() {
  std::vector<std::shared_ptr<detail::Waiter>> waiters;
  {
    std::lock_guard lock(mu_);
    if (set_) return;
    set_ = true;
    waiters.swap(waiters_);
  }
  cv_.notify_all();
  for (auto& w : waiters) w->wake();
}

bool Event::is_set() const {
  std::lock_guard lock(mu_);
  return set_;
}

std::shared_ptr<detail::Waiter> Event::join_line(const asio::any_io_executor& ex) {
  std::lock_guard lock(mu_);
  if (set_) return nullptr;
  auto waiter = std::make_shared<detail::Waiter>(ex);
  waiters_.push_back(waiter);
  return waiter;
}

void Event::leave_line(const std::shared_ptr<detail::Waiter>& waiter) {
  std::lock_guard lock(mu_);
  std::erase(waiters_, waiter);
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
    if (waiters_.empty()) {
      permit_ = true;
      return;
    }
    waiter = std::move(waiters_.front());
    waiters_.erase(waiters_.begin());
  }
  waiter->wake();
}

void Notify::close() {
  std::vector<std::shared_ptr<detail::Waiter>> waiters;
  {
    std::lock_guard lock(mu_);
    closed_ = true;
    waiters.swap(waiters_);
  }
  for (auto& w : waiters) w->wake();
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
      auto it = std::find(waiters_.begin(), waiters_.end(), waiter);
      if (it != waiters_.end()) {
        waiters_.erase(it);
      } else {
        handed_over = !closed_;
      }
    }
    // A wake-up given to a waiter that was cancelled at the same moment goes to the next one.
    if (handed_over) notify_one();
    throw;
  }
}

}  // namespace rt
