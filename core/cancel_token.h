#pragma once
// Cancellation tokens. Copies of a token share one state; cancel() is sticky and reaches every
// child token made with child(), so a download can stop its workers without stopping itself, or
// stop everything at once. Any wait can be raced against a token with rt::until_cancelled.

#include <asio/awaitable.hpp>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>

namespace rt {

namespace detail {
struct CancelState;
}

// Ends a callback's registration when dropped. A callback already running on another thread may
// still finish after the drop, so callbacks hold what they touch by shared ownership.
class CancelRegistration {
 public:
  CancelRegistration() = default;
  CancelRegistration(std::weak_ptr<detail::CancelState> state, std::uint64_t id);
  CancelRegistration(CancelRegistration&& other) noexcept;
  CancelRegistration& operator=(CancelRegistration&& other) noexcept;
  ~CancelRegistration();

 private:
  void reset();
  std::weak_ptr<detail::CancelState> state_;
  std::uint64_t id_ = 0;
};

class CancelToken {
 public:
  CancelToken();
  // A token that is cancelled with this one (or on its own). Cancelling it leaves this one alone.
  [[nodiscard]] CancelToken child() const;
  void cancel() const;
  [[nodiscard]] bool is_cancelled() const;
  // Whether both are copies of one token.
  [[nodiscard]] bool same_as(const CancelToken& other) const { return state_ == other.state_; }
  // Completes once the token is cancelled (at once when it already is).
  asio::awaitable<void> cancelled() const;
  // Runs fn on the cancelling thread when the token is cancelled, or now when it already is.
  [[nodiscard]] CancelRegistration on_cancel(std::function<void()> fn) const;

 private:
  explicit CancelToken(std::shared_ptr<detail::CancelState> state);
  std::shared_ptr<detail::CancelState> state_;
};

struct Cancelled {
  bool operator==(const Cancelled&) const = default;
};

// The work's own result, or Cancelled when the token fired first; the work is then cancelled at
// its current wait. Work that ignores cancellation (blocking work) is waited for.
template <class T>
asio::awaitable<std::expected<T, Cancelled>> until_cancelled(CancelToken token, asio::awaitable<T> work);

}  // namespace rt

#include "core/cancel_token_impl.h"
