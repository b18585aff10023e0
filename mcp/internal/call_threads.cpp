#include "mcp/internal/call_threads.h"

#include <algorithm>
#include <utility>

namespace mcp {

namespace {

std::size_t resume_mark(std::size_t threads, std::size_t in_flight) {
  const std::size_t beyond = in_flight > threads ? in_flight - threads : 0;
  return in_flight - std::max<std::size_t>(beyond / 2, 1);
}

}  // namespace

CallThreads::CallThreads(Limits limits)
    : limits_{std::max<std::size_t>(limits.threads, 1), std::max<std::size_t>(limits.in_flight, 1)},
      resume_at_(resume_mark(limits_.threads, limits_.in_flight)) {}

CallThreads::~CallThreads() { join_all(); }

void CallThreads::start(std::function<void()> work) {
  std::unique_lock guard(lock_);
  if (waiting_.size() + running_ >= limits_.in_flight) {
    ++held_starts_;
    ended_.wait(guard, [this] { return waiting_.size() + running_ <= resume_at_; });
    --held_starts_;
    starts_woken_ = false;
  }
  waiting_.push_back(std::move(work));
  // Calls not taken yet beyond the free threads each need a thread, as far as the pool goes.
  if (waiting_.size() > free_ && threads_.size() < limits_.threads) {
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
    ++running_;
    guard.unlock();
    work();
    work = nullptr;  // what the call held goes before its place is given up
    guard.lock();
    --running_;
    // Held starts are woken once the calls are down to the mark, and once only: each further
    // call that ends before they run would be another wake-up for nothing.
    if (held_starts_ > 0 && !starts_woken_ && waiting_.size() + running_ <= resume_at_) {
      starts_woken_ = true;
      ended_.notify_all();
    }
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

std::size_t CallThreads::held_starts() const {
  const std::lock_guard guard(lock_);
  return held_starts_;
}

}  // namespace mcp
