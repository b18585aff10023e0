#pragma once
// The first-frame clock: counts only the renderer's time (the window shell, the back end and the
// driver), not the program's own code, which pauses it. One per process; any thread.
#include <chrono>
#include <mutex>
#include <optional>

namespace renderer {

class FrameClock {
 public:
  using Clock = std::chrono::steady_clock;

  // Begins counting (counted = 0, running from `now`). Later starts are ignored.
  void start(Clock::time_point now);
  // Both do nothing before start() or once the first frame was seen.
  void pause(Clock::time_point now);
  void resume(Clock::time_point now);
  // Counted time with the running stretch; nullopt when never started.
  [[nodiscard]] std::optional<Clock::duration> read(Clock::time_point now) const;
  // Freezes the clock: the first frame was drawn.
  void freeze();
  // Back to never started, for a new start of a window.
  void reset();

 private:
  mutable std::mutex mutex_;
  std::optional<Clock::time_point> start_;
  std::optional<Clock::duration> counted_;
  bool frozen_ = false;
};

// The process's clock.
[[nodiscard]] FrameClock& frame_clock();
void frame_clock_pause();
void frame_clock_resume();
[[nodiscard]] std::optional<std::chrono::milliseconds> frame_clock_read();

}  // namespace renderer
