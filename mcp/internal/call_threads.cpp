#include "mcp/internal/call_threads.h"

#include <utility>

namespace mcp {

CallThreads::~CallThreads() { join_all(); }

void CallThreads::start(std::function<void()> work) {
  const std::lock_guard guard(lock_);
  waiting_.push_back(std::move(work));
  // Calls not taken yet beyond the free threads each need a thread of their own.
  if (waiting_.size() > free_) {
    threads_.emplace_back([this] { run(); });
  } else {
    changed_.notify_one();
  }
}

void CallThreads::run() {
  std::unique_lock guard(lock_);
  for (;;) {
    while (waiting_.empty() && !ending_) {
      ++free_;
      changed_.wait(guard);
      --free_;
    }
    if (waiting_.empty()) return;
    auto work = std::move(waiting_.front());
    waiting_.pop_front();
    guard.unlock();
    work();
    guard.lock();
  }
}

void CallThreads::join_all() {
  std::vector<std::thread> threads;
  {
    const std::lock_guard guard(lock_);
    ending_ = true;
    threads.swap(threads_);
  }
  changed_.notify_all();
  for (auto& thread : threads) thread.join();
  const std::lock_guard guard(lock_);
  ending_ = false;
}

std::size_t CallThreads::held() const {
  const std::lock_guard guard(lock_);
  return threads_.size();
}

}  // namespace mcp
