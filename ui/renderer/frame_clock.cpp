/*
 * Adds up time in stretches: start or resume opens one by setting start_, and pause closes it by
 * adding its length to counted_. The methods lock one mutex, so the UI thread and the watch
 * threads can share the process's single instance.
 */
#include "ui/renderer/frame_clock.h"

namespace renderer {

void FrameClock::start(Clock::time_point now) {
  std::lock_guard lock(mutex_);
  if (counted_ || frozen_) return;
  counted_ = Clock::duration::zero();
  start_ = now;
}

void FrameClock::pause(Clock::time_point now) {
  std::lock_guard lock(mutex_);
  if (frozen_ || !counted_ || !start_) return;
  *counted_ += now - *start_;
  start_.reset();
}

void FrameClock::resume(Clock::time_point now) {
  std::lock_guard lock(mutex_);
  if (frozen_ || !counted_ || start_) return;
  start_ = now;
}

std::optional<FrameClock::Clock::duration> FrameClock::read(Clock::time_point now) const {
  std::lock_guard lock(mutex_);
  if (!counted_) return std::nullopt;
  // Includes the open stretch without closing it: 2 s running, 5 s paused and 1 s running read as
  // 3 s.
  return *counted_ + (start_ ? now - *start_ : Clock::duration::zero());
}

void FrameClock::freeze() {
  const auto now = Clock::now();
  std::lock_guard lock(mutex_);
  if (frozen_) return;
  if (counted_ && start_) *counted_ += now - *start_;
  start_.reset();
  // Until reset(), start, pause and resume now change nothing and read() keeps giving the same
  // value.
  frozen_ = true;
}

void FrameClock::reset() {
  std::lock_guard lock(mutex_);
  start_.reset();
  counted_.reset();
  frozen_ = false;
}

FrameClock& frame_clock() {
  static FrameClock clock;
  return clock;
}

void frame_clock_pause() { frame_clock().pause(FrameClock::Clock::now()); }
void frame_clock_resume() { frame_clock().resume(FrameClock::Clock::now()); }

std::optional<std::chrono::milliseconds> frame_clock_read() {
  auto d = frame_clock().read(FrameClock::Clock::now());
  if (!d) return std::nullopt;
  return std::chrono::duration_cast<std::chrono::milliseconds>(*d);
}

}  // namespace renderer
