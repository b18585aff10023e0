#include "engine/files/internal/slot_pool.h"

#include "engine/files/verify.h"

#include <exception>
#include <utility>

namespace verify {

SlotPool::Permit& SlotPool::Permit::operator=(Permit&& other) noexcept {
  if (this != &other) {
    reset();
    pool_ = other.pool_;
    other.pool_ = nullptr;
  }
  return *this;
}

void SlotPool::Permit::reset() {
  if (pool_) std::exchange(pool_, nullptr)->release();
}

asio::awaitable<SlotPool::Permit> SlotPool::acquire() {
  bool counted = false;  // this task is in waiting_
  for (;;) {
    bool took = false;
    bool pass_on = false;
    {
      std::lock_guard lock(mu_);
      if (free_ > 0) {
        --free_;
        if (counted) --waiting_;
        took = true;
        // Notify keeps at most one wake-up: when several slots came free at once, hand the next
        // one on so that no waiter sleeps beside a free slot.
        pass_on = free_ > 0 && waiting_ > 0;
      } else if (!counted) {
        ++waiting_;
        counted = true;
      }
    }
    if (took) {
      if (pass_on) wake_.notify_one();
      co_return Permit(this);
    }
    std::exception_ptr failure;
    try {
      co_await wake_.notified();
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure) {
      {
        std::lock_guard lock(mu_);
        --waiting_;
      }
      std::rethrow_exception(failure);
    }
  }
}

std::size_t SlotPool::available() const {
  std::lock_guard lock(mu_);
  return free_;
}

std::size_t SlotPool::waiting() const {
  std::lock_guard lock(mu_);
  return waiting_;
}

void SlotPool::release() {
  {
    std::lock_guard lock(mu_);
    ++free_;
  }
  wake_.notify_one();
}

SlotPool& SlotPool::verification() {
  static SlotPool pool(kVerificationSlots);
  return pool;
}

}  // namespace verify
