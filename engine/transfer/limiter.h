#pragma once
// A byte-rate limiter: a token bucket refilled at `rate` bytes per second that holds at most one
// second of credit and goes into debt when more bytes pass than it had credit for; the caller then
// waits until the bucket has refilled past its bytes. A wait follows the rate as it is while
// waiting: a raised or removed limit shortens it, a lowered one lengthens it. Each download has one,
// and one global limiter is shared by all downloads. With no rate set, take() is one atomic
// addition and one atomic read.

#include "core/cancel_token.h"

#include <asio/awaitable.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>

namespace limiter {

using Clock = std::chrono::steady_clock;

class Limiter {
 public:
  explicit Limiter(std::optional<std::uint64_t> rate = std::nullopt);
  // For tests: the bucket's clock starts at `now`.
  Limiter(std::optional<std::uint64_t> rate, Clock::time_point now);

  // None or 0 removes the limit. Takes effect at once, for bytes already waiting too.
  void set_rate(std::optional<std::uint64_t> rate);
  void set_rate(std::optional<std::uint64_t> rate, Clock::time_point now);
  [[nodiscard]] std::uint64_t rate() const { return rate_.load(std::memory_order_relaxed); }
  [[nodiscard]] bool is_limited() const { return rate() != 0; }
  [[nodiscard]] std::uint64_t total() const { return total_.load(std::memory_order_relaxed); }

  // Counts n bytes and answers how long the caller must wait before using them at today's rate.
  // Never blocks.
  Clock::duration take(std::uint64_t n);
  Clock::duration take(std::uint64_t n, Clock::time_point now);

  // The place of taken bytes in the bucket's queue: they may be used once the bucket has refilled
  // up to `until` (in bytes refilled since the limiter was made).
  struct Place {
    double until = 0.0;
  };
  // Counts n bytes and answers their place.
  Place reserve(std::uint64_t n, Clock::time_point now);
  // How long bytes at `place` still wait at the current rate; zero once refilled up to them or
  // when no rate is set.
  Clock::duration wait_left(Place place, Clock::time_point now);
  // Gives back bytes that take() counted but that were not used.
  void refund(std::uint64_t n);

 private:
  void refill(double rate, Clock::time_point now);  // under mu_

  std::atomic<std::uint64_t> rate_;
  std::atomic<std::uint64_t> total_{0};
  std::mutex mu_;
  double credit_ = 0.0;    // bytes; negative is debt
  double refilled_ = 0.0;  // bytes the bucket has refilled in all, credit cap aside
  Clock::time_point last_;
};

// take(), then wait until the bucket has refilled past the bytes.
asio::awaitable<void> throttle(Limiter& limiter, std::uint64_t n);

// The download's own limiter, then the global one, with the same n; false when the token fired
// first (the wait ends at once).
asio::awaitable<bool> throttle_both(Limiter& own, Limiter* global, std::uint64_t n, rt::CancelToken token);

}  // namespace limiter
