#pragma once
// The service loop's wake channel: at most one pending wake. Raising never blocks and a wake
// raised while one is pending is dropped; waiting takes the pending wake or times out. Any thread.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace headless {

class WakeSignal {
 public:
  void raise();
  // Returns at once when a wake is pending (and takes it), else after `limit` or the next raise.
  void wait_for(std::chrono::milliseconds limit);

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  bool pending_ = false;
};

}  // namespace headless
