/*
 * Holds one deadline, moved on whenever it is met.
 */
#include "windows/tray/trim_schedule.h"

namespace tray {

using namespace std::chrono_literals;

void TrimSchedule::start(Clock::time_point now) {
  count_ = 0;
  at_ = now + 2s;
}

void TrimSchedule::stop() { at_.reset(); }

bool TrimSchedule::due(Clock::time_point now) {
  if (!at_ || now < *at_) return false;
  ++count_;
  // Counts from this call: first met at 5 s, next at 123 s.
  at_ = now + (count_ == 1 ? 118s : 600s);
  return true;
}

}  // namespace tray
