#include "engine/transfer/limiter.h"

#include "core/runtime.h"

#include <algorithm>
#include <cmath>

namespace limiter {

Limiter::Limiter(std::optional<std::uint64_t> rate) : Limiter(rate, Clock::now()) {}

Limiter::Limiter(std::optional<std::uint64_t> rate, Clock::time_point now)
    : rate_(rate.value_or(0)), last_(now) {}

void Limiter::set_rate(std::optional<std::uint64_t> rate) { rate_.store(rate.value_or(0), std::memory_order_relaxed); }

Clock::duration Limiter::take(std::uint64_t n) {
  total_.fetch_add(n, std::memory_order_relaxed);
  if (rate_.load(std::memory_order_relaxed) == 0) return Clock::duration::zero();  // no clock read
  return charge(n, Clock::now());
}

Clock::duration Limiter::take(std::uint64_t n, Clock::time_point now) {
  total_.fetch_add(n, std::memory_order_relaxed);
  return charge(n, now);
}

Clock::duration Limiter::charge(std::uint64_t n, Clock::time_point now) {
  const double rate = static_cast<double>(rate_.load(std::memory_order_relaxed));
  if (rate == 0) return Clock::duration::zero();
  std::lock_guard lock(mu_);
  const double elapsed = now > last_ ? std::chrono::duration<double>(now - last_).count() : 0.0;
  last_ = now;
  credit_ = std::min(credit_ + elapsed * rate, rate) - static_cast<double>(n);
  if (credit_ >= 0) return Clock::duration::zero();
  return std::chrono::duration_cast<Clock::duration>(
      std::chrono::nanoseconds(std::llround(-credit_ / rate * 1e9)));
}

void Limiter::refund(std::uint64_t n) {
  std::uint64_t total = total_.load(std::memory_order_relaxed);
  while (!total_.compare_exchange_weak(total, total > n ? total - n : 0, std::memory_order_relaxed)) {
  }
  if (rate_.load(std::memory_order_relaxed) == 0) return;
  std::lock_guard lock(mu_);
  credit_ += static_cast<double>(n);
}

asio::awaitable<void> throttle(Limiter& limiter, std::uint64_t n) {
  auto wait = limiter.take(n);
  if (wait > Clock::duration::zero()) co_await rt::sleep_for(wait);
}

asio::awaitable<bool> throttle_both(Limiter& own, Limiter* global, std::uint64_t n, rt::CancelToken token) {
  if (token.is_cancelled()) co_return false;
  auto wait = own.take(n);
  if (wait > Clock::duration::zero() && !co_await rt::sleep_for(wait, token)) co_return false;
  if (global) {
    wait = global->take(n);
    if (wait > Clock::duration::zero() && !co_await rt::sleep_for(wait, token)) co_return false;
  }
  co_return true;
}

}  // namespace limiter
