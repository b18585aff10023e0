/*
 * Paces bytes by letting callers overdraw a bucket and then wait out the debt. reserve() charges
 * the bytes and returns a place on the running count of refilled bytes; wait_left() turns that
 * place into time at the current rate. The coroutines sleep in slices and ask again until nothing
 * is left. Rate and total are atomics, so counting without a limit takes no lock, while credit,
 * refill count and clock move together under the mutex.
 */
#include "engine/transfer/limiter.h"

#include "core/runtime.h"

#include <algorithm>
#include <cmath>

namespace limiter {

Limiter::Limiter(std::optional<std::uint64_t> rate) : Limiter(rate, Clock::now()) {}

// None and 0 are both stored as 0, meaning no limit. The bucket starts without credit: at 1000
// bytes per second, 500 bytes taken at once wait half a second.
Limiter::Limiter(std::optional<std::uint64_t> rate, Clock::time_point now)
    : rate_(rate.value_or(0)), last_(now) {}

void Limiter::set_rate(std::optional<std::uint64_t> rate) { set_rate(rate, Clock::now()); }

void Limiter::set_rate(std::optional<std::uint64_t> rate, Clock::time_point now) {
  std::lock_guard lock(mu_);
  // Time already passed refills at the rate it passed at; waits then follow the new rate.
  const auto old = rate_.load(std::memory_order_relaxed);
  if (old != 0) refill(static_cast<double>(old), now);
  rate_.store(rate.value_or(0), std::memory_order_relaxed);
}

Clock::duration Limiter::take(std::uint64_t n) {
  if (rate_.load(std::memory_order_relaxed) == 0) {
    total_.fetch_add(n, std::memory_order_relaxed);
    return Clock::duration::zero();  // no clock read
  }
  return take(n, Clock::now());
}

Clock::duration Limiter::take(std::uint64_t n, Clock::time_point now) { return wait_left(reserve(n, now), now); }

void Limiter::refill(double rate, Clock::time_point now) {
  // Callers read the clock before they get the lock, so `now` can lie behind last_; that counts as
  // no time passed.
  const double elapsed = now > last_ ? std::chrono::duration<double>(now - last_).count() : 0.0;
  last_ = std::max(last_, now);
  credit_ = std::min(credit_ + elapsed * rate, rate);
  refilled_ += elapsed * rate;
}

Limiter::Place Limiter::reserve(std::uint64_t n, Clock::time_point now) {
  total_.fetch_add(n, std::memory_order_relaxed);
  const double rate = static_cast<double>(rate_.load(std::memory_order_relaxed));
  if (rate == 0) return {};
  std::lock_guard lock(mu_);
  refill(rate, now);
  credit_ -= static_cast<double>(n);
  // With 200 bytes of credit, taking 500 leaves a debt of 300, so the place lies 300 refilled
  // bytes ahead. Without debt it is already reached.
  return Place{refilled_ + std::max(0.0, -credit_)};
}

Clock::duration Limiter::wait_left(Place place, Clock::time_point now) {
  const double rate = static_cast<double>(rate_.load(std::memory_order_relaxed));
  if (rate == 0) return Clock::duration::zero();
  std::lock_guard lock(mu_);
  refill(rate, now);
  const double left = place.until - refilled_;
  if (left <= 0) return Clock::duration::zero();
  return std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(std::llround(left / rate * 1e9)));
}

void Limiter::refund(std::uint64_t n) {
  std::uint64_t total = total_.load(std::memory_order_relaxed);
  // The total stops at 0 instead of wrapping when n is larger.
  while (!total_.compare_exchange_weak(total, total > n ? total - n : 0, std::memory_order_relaxed)) {
  }
  if (rate_.load(std::memory_order_relaxed) == 0) return;
  std::lock_guard lock(mu_);
  credit_ += static_cast<double>(n);
  refilled_ += static_cast<double>(n);  // waiting bytes move up
}

namespace {

// Waits in slices no longer than this, so that a changed rate is followed within one slice.
constexpr Clock::duration kLongestSlice = std::chrono::milliseconds(200);

asio::awaitable<bool> wait_for_place(Limiter& limiter, Limiter::Place place, const rt::CancelToken* token) {
  for (;;) {
    const auto left = limiter.wait_left(place, Clock::now());
    if (left <= Clock::duration::zero()) co_return true;
    const auto slice = std::min(left, kLongestSlice);
    if (token) {
      if (!co_await rt::sleep_for(slice, *token)) co_return false;
    } else {
      co_await rt::sleep_for(slice);
    }
  }
}

}  // namespace

asio::awaitable<void> throttle(Limiter& limiter, std::uint64_t n) {
  if (!limiter.is_limited()) {
    limiter.take(n);
    co_return;
  }
  co_await wait_for_place(limiter, limiter.reserve(n, Clock::now()), nullptr);
}

asio::awaitable<bool> throttle_both(Limiter& own, Limiter* global, std::uint64_t n, rt::CancelToken token) {
  if (token.is_cancelled()) co_return false;
  for (Limiter* l : {&own, global}) {
    if (!l) continue;
    if (!l->is_limited()) {
      l->take(n);
      continue;
    }
    // The global limiter is charged only after the own wait ends, so a cancel during that wait
    // leaves it uncharged.
    if (!co_await wait_for_place(*l, l->reserve(n, Clock::now()), &token)) co_return false;
  }
  co_return true;
}

}  // namespace limiter
