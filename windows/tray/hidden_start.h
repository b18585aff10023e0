#pragma once
// The wait after a start with the user's session, which opens the program hidden in the
// notification area: it ends as soon as the icon can be seen (or could be and has gone again),
// and shows the window minimized when no icon has appeared 30 s after it was made (after the
// start while none exists), so the window is never left unreachable. Checked once a whole second.

#include <chrono>
#include <cstdint>
#include <optional>

namespace tray {

class HiddenStart {
 public:
  using Clock = std::chrono::steady_clock;
  enum class Outcome : std::uint8_t { waiting, shown_in_area, minimized };

  static constexpr int kSeconds = 30;  // how long an icon is given to appear

  void begin(Clock::time_point now);
  void end();
  [[nodiscard]] bool active() const { return since_.has_value(); }

  // One check; `icon_made`: the icon exists, `icon_visible`: a notification area shows it. An
  // outcome other than waiting ends the wait.
  Outcome check(Clock::time_point now, bool icon_made, bool icon_visible);
  // Milliseconds since the start, for the log.
  [[nodiscard]] std::int64_t elapsed_ms(Clock::time_point now) const;

 private:
  std::optional<Clock::time_point> since_, icon_made_at_, checked_at_;
  bool seen_visible_ = false;
};

}  // namespace tray
