/*
 * The flag, set under the lock, carries the wake, so one raised before the wait begins isn't lost.
 */
#include "app/headless/wake_signal.h"

namespace headless {

void WakeSignal::raise() {
  {
    const std::lock_guard guard(lock_);
    pending_ = true;
  }
  changed_.notify_one();
}

void WakeSignal::wait_for(std::chrono::milliseconds limit) {
  std::unique_lock guard(lock_);
  changed_.wait_for(guard, limit, [this] { return pending_; });
  pending_ = false;
}

}  // namespace headless
