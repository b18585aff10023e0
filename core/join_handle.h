#pragma once
// The handle of a spawned task: its result once it ends, awaited (join) or waited for by a thread
// outside the runtime (join_blocking). A task that throws gives Panicked with the exception's
// text; abort() stops the task at its next wait and its join gives Aborted.

#include "core/sync.h"

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/cancellation_signal.hpp>
#include <asio/post.hpp>

#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace rt {

struct JoinError {
  enum class Kind { Panicked, Aborted };
  Kind kind = Kind::Panicked;
  std::string message;
  bool operator==(const JoinError&) const = default;
};

namespace detail {

template <class T>
struct JoinState {
  explicit JoinState(asio::any_io_executor ex) : executor(std::move(ex)) {}

  void finish(std::expected<T, JoinError> r) {
    {
      std::lock_guard lock(mu);
      result.emplace(std::move(r));
    }
    done.set();
  }
  JoinError error_from(std::string message) {
    std::lock_guard lock(mu);
    if (abort_requested) return {JoinError::Kind::Aborted, "task aborted"};
    return {JoinError::Kind::Panicked, std::move(message)};
  }
  std::expected<T, JoinError> take() {
    std::lock_guard lock(mu);
    auto r = std::move(*result);
    result.reset();
    return r;
  }

  // The task's strand while its frame exists; cleared when the frame goes, so a handle that outlives
  // the runtime holds nothing of it.
  asio::any_io_executor executor;
  asio::cancellation_signal signal;  // touched only on `executor`
  Event done;
  std::mutex mu;
  bool abort_requested = false;
  std::optional<std::expected<T, JoinError>> result;
};

}  // namespace detail

template <class T>
class JoinHandle {
 public:
  JoinHandle() = default;
  explicit JoinHandle(std::shared_ptr<detail::JoinState<T>> state) : state_(std::move(state)) {}

  [[nodiscard]] bool valid() const { return state_ != nullptr; }
  [[nodiscard]] bool is_finished() const { return state_->done.is_set(); }

  // Any thread. No effect once the task has ended.
  void abort() const {
    asio::any_io_executor ex;
    {
      std::lock_guard lock(state_->mu);
      if (state_->result || !state_->executor) return;
      state_->abort_requested = true;
      ex = state_->executor;
    }
    asio::post(ex, [state = state_] { state->signal.emit(asio::cancellation_type::terminal); });
  }

  // The result is handed out once: join or join_blocking, not both.
  asio::awaitable<std::expected<T, JoinError>> join() {
    co_await state_->done.wait();
    co_return state_->take();
  }
  // Returns once the task has ended and leaves the result to join; may be abandoned and repeated.
  asio::awaitable<void> finished() const { co_await state_->done.wait(); }
  // For threads outside the runtime (main, the UI thread, tests); never from a runtime worker.
  std::expected<T, JoinError> join_blocking() {
    state_->done.wait_blocking();
    return state_->take();
  }

 private:
  std::shared_ptr<detail::JoinState<T>> state_;
};

}  // namespace rt
