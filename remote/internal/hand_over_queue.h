#pragma once
// A bounded queue from many connection tasks to one serving task: finished TLS handshakes wait
// here until HTTP serving takes them. A sender waits for a free place as long as it takes; closing
// the queue wakes every waiter, refuses further entries and gives back those still queued.
// Senders and the receiver are coroutines on strands; close() may come from any thread.

#include <asio/awaitable.hpp>

#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "core/sync.h"

namespace remote {

template <class T>
class HandOverQueue {
 public:
  explicit HandOverQueue(std::size_t places) : places_(places == 0 ? 1 : places) {}

  // Queues `item` once a place is free. False when the queue is closed: the item was not taken
  // and is left to the caller.
  asio::awaitable<bool> push(T& item);
  // The oldest entry, waiting for one; none once the queue is closed. One receiver only.
  asio::awaitable<std::optional<T>> pop();
  // Refuses further entries, wakes every waiter and returns the entries nobody took.
  std::vector<T> close();
  [[nodiscard]] std::size_t size() const;

 private:
  const std::size_t places_;
  mutable std::mutex mu_;
  std::deque<T> items_;
  bool closed_ = false;
  rt::Notify space_;    // a place came free
  rt::Notify arrival_;  // an entry came
};

template <class T>
asio::awaitable<bool> HandOverQueue<T>::push(T& item) {
  for (;;) {
    std::unique_lock lock(mu_);
    if (closed_) co_return false;
    if (items_.size() < places_) {
      items_.push_back(std::move(item));
      const bool more_space = items_.size() < places_;
      lock.unlock();
      arrival_.notify_one();
      // Several places may have come free while one wake-up was kept: pass it on to the next sender.
      if (more_space) space_.notify_one();
      co_return true;
    }
    lock.unlock();
    co_await space_.notified();
  }
}

template <class T>
asio::awaitable<std::optional<T>> HandOverQueue<T>::pop() {
  for (;;) {
    {
      std::lock_guard lock(mu_);
      if (closed_) co_return std::nullopt;
      if (!items_.empty()) {
        T item = std::move(items_.front());
        items_.pop_front();
        space_.notify_one();
        co_return item;
      }
    }
    co_await arrival_.notified();
  }
}

template <class T>
std::vector<T> HandOverQueue<T>::close() {
  std::vector<T> left;
  {
    std::lock_guard lock(mu_);
    closed_ = true;
    for (auto& item : items_) left.push_back(std::move(item));
    items_.clear();
  }
  space_.close();
  arrival_.close();
  return left;
}

template <class T>
std::size_t HandOverQueue<T>::size() const {
  std::lock_guard lock(mu_);
  return items_.size();
}

}  // namespace remote
