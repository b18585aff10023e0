#pragma once
// Channels between tasks. channel<T>(capacity) gives a bounded multi-producer queue: senders wait
// for room (back-pressure), the receiver drains what is left after the last sender is gone and then
// gets nullopt. oneshot<T>() carries one value; its receiver gets nullopt when the sender is dropped
// unsent. Senders may live on any thread; receivers wait on the runtime or, blocking, outside it.

#include "core/sync.h"

#include <asio/awaitable.hpp>

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace rt {

namespace detail {

template <class T>
struct ChannelState {
  explicit ChannelState(std::size_t cap) : capacity(cap == 0 ? 1 : cap) {}
  std::mutex mu;
  std::deque<T> items;
  std::size_t capacity;
  std::size_t senders = 0;
  bool receiver_gone = false;
  Notify readable;
  Notify writable;
};

}  // namespace detail

template <class T>
class Sender {
 public:
  explicit Sender(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) { attach(); }
  Sender(const Sender& other) : state_(other.state_) { attach(); }
  Sender(Sender&& other) noexcept : state_(std::move(other.state_)) {}
  Sender& operator=(Sender other) noexcept {
    std::swap(state_, other.state_);
    return *this;
  }
  ~Sender() { detach(); }

  // Waits for room. False when the receiver is gone (the value is dropped).
  asio::awaitable<bool> send(T value) {
    for (;;) {
      {
        std::lock_guard lock(state_->mu);
        if (state_->receiver_gone) co_return false;
        if (state_->items.size() < state_->capacity) {
          state_->items.push_back(std::move(value));
          break;
        }
      }
      co_await state_->writable.notified();
    }
    state_->readable.notify_one();
    co_return true;
  }

  // Never waits: false when the channel is full or the receiver is gone.
  bool try_send(T value) {
    {
      std::lock_guard lock(state_->mu);
      if (state_->receiver_gone || state_->items.size() >= state_->capacity) return false;
      state_->items.push_back(std::move(value));
    }
    state_->readable.notify_one();
    return true;
  }

 private:
  void attach() {
    if (!state_) return;
    std::lock_guard lock(state_->mu);
    ++state_->senders;
  }
  void detach() {
    if (!state_) return;
    bool last = false;
    {
      std::lock_guard lock(state_->mu);
      last = --state_->senders == 0;
    }
    if (last) state_->readable.close();
  }
  std::shared_ptr<detail::ChannelState<T>> state_;
};

template <class T>
class Receiver {
 public:
  explicit Receiver(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&&) noexcept = default;
  ~Receiver() {
    if (!state_) return;
    {
      std::lock_guard lock(state_->mu);
      state_->receiver_gone = true;
      state_->items.clear();
    }
    state_->writable.close();
  }

  // The next value; nullopt once every sender is gone and the queue is empty.
  asio::awaitable<std::optional<T>> recv() {
    for (;;) {
      if (auto v = try_recv()) co_return v;
      {
        std::lock_guard lock(state_->mu);
        if (state_->senders == 0 && state_->items.empty()) co_return std::nullopt;
      }
      co_await state_->readable.notified();
    }
  }

  std::optional<T> try_recv() {
    std::optional<T> v;
    {
      std::lock_guard lock(state_->mu);
      if (state_->items.empty()) return std::nullopt;
      v.emplace(std::move(state_->items.front()));
      state_->items.pop_front();
    }
    state_->writable.notify_one();
    return v;
  }

 private:
  std::shared_ptr<detail::ChannelState<T>> state_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> channel(std::size_t capacity) {
  auto state = std::make_shared<detail::ChannelState<T>>(capacity);
  return {Sender<T>(state), Receiver<T>(state)};
}

namespace detail {

template <class T>
struct OneShotState {
  std::mutex mu;
  std::optional<T> value;
  Event ready;
};

}  // namespace detail

template <class T>
class OneShotSender {
 public:
  explicit OneShotSender(std::shared_ptr<detail::OneShotState<T>> state) : state_(std::move(state)) {}
  OneShotSender(OneShotSender&&) noexcept = default;
  OneShotSender& operator=(OneShotSender&&) noexcept = default;
  ~OneShotSender() {
    if (state_) state_->ready.set();  // dropped unsent: the receiver gets nullopt
  }

  void send(T value) && {
    auto state = std::move(state_);
    {
      std::lock_guard lock(state->mu);
      state->value.emplace(std::move(value));
    }
    state->ready.set();
  }

 private:
  std::shared_ptr<detail::OneShotState<T>> state_;
};

template <class T>
class OneShotReceiver {
 public:
  explicit OneShotReceiver(std::shared_ptr<detail::OneShotState<T>> state) : state_(std::move(state)) {}

  asio::awaitable<std::optional<T>> recv() {
    co_await state_->ready.wait();
    co_return take();
  }
  std::optional<T> recv_blocking() {
    state_->ready.wait_blocking();
    return take();
  }

 private:
  std::optional<T> take() {
    std::lock_guard lock(state_->mu);
    return std::exchange(state_->value, std::nullopt);
  }
  std::shared_ptr<detail::OneShotState<T>> state_;
};

template <class T>
std::pair<OneShotSender<T>, OneShotReceiver<T>> oneshot() {
  auto state = std::make_shared<detail::OneShotState<T>>();
  return {OneShotSender<T>(state), OneShotReceiver<T>(state)};
}

}  // namespace rt
