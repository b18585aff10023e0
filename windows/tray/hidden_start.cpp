/*
 * Times a hidden start: begin() arms since_, repeated calls of check() look at the icon, and an
 * outcome or end() disarms it, after which check() answers waiting.
 */
#include "windows/tray/hidden_start.h"

namespace tray {

using std::chrono::duration_cast;
using std::chrono::milliseconds;
using std::chrono::seconds;

void HiddenStart::begin(Clock::time_point now) {
  since_ = now;
  icon_made_at_.reset();
  checked_at_.reset();
  seen_visible_ = false;
}

void HiddenStart::end() { since_.reset(); }

std::int64_t HiddenStart::elapsed_ms(Clock::time_point now) const {
  return since_ ? duration_cast<milliseconds>(now - *since_).count() : 0;
}

HiddenStart::Outcome HiddenStart::check(Clock::time_point now, bool icon_made, bool icon_visible) {
  if (!since_) return Outcome::waiting;
  if (checked_at_ && duration_cast<seconds>(now - *checked_at_).count() < 1) return Outcome::waiting;
  checked_at_ = now;
  if (icon_made && !icon_made_at_) icon_made_at_ = now;
  seen_visible_ = seen_visible_ || (icon_made && icon_visible);
  if (icon_made && seen_visible_) {
    since_.reset();
    return Outcome::shown_in_area;
  }
  // An icon first found 10 s after the start moves the limit to 40 s. Fractions are dropped, so
  // 29.9 s counts as 29 and still waits.
  const Clock::time_point from = icon_made_at_.value_or(*since_);
  if (duration_cast<seconds>(now - from).count() > kSeconds - 1) {
    since_.reset();
    return Outcome::minimized;
  }
  return Outcome::waiting;
}

}  // namespace tray
