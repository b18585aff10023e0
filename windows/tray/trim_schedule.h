#pragma once
// When the memory the program no longer uses is handed back to the system while the main window
// is hidden: 2 s after hiding, then 118 s after the first time and every 600 s after that (so at
// 2 s, 120 s, 720 s, 1320 s...). Showing the window stops it; hiding again starts over at 2 s.

#include <chrono>
#include <optional>

namespace tray {

class TrimSchedule {
 public:
  using Clock = std::chrono::steady_clock;

  void start(Clock::time_point now);
  void stop();
  [[nodiscard]] bool running() const { return at_.has_value(); }
  // True when a trim is due now; the next one is then planned.
  bool due(Clock::time_point now);
  [[nodiscard]] int count() const { return count_; }

 private:
  std::optional<Clock::time_point> at_;
  int count_ = 0;
};

}  // namespace tray
