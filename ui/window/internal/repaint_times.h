#pragma once
// The times at which the windows are to be drawn again, as repaint_after asks for them. A request
// stands until its time has come, so that a frame drawn earlier for another reason does not cancel
// it; but a request for the same delay as one that waits takes its place. A control that needs
// frames over time (a busy mark, a caret, a poll of a job) asks again in every frame it draws, and
// when other frames came between its own (a wake-up, an event), each of its requests used to stand
// beside the next: a busy mark asking for a frame in 30 ms was drawn as often as the machine could
// draw it. The one it replaces is served by the later frame, at most one delay late. UI thread.
#include <chrono>
#include <map>
#include <optional>

namespace window::internal {

class RepaintTimes {
 public:
  using Clock = std::chrono::steady_clock;

  // A frame `delay` after `now`.
  void ask(Clock::time_point now, std::chrono::milliseconds delay) { due_[delay] = now + delay; }
  // Takes every request whose time has come; true when there was one.
  bool take_due(Clock::time_point now);
  // The earliest time asked for, if any.
  [[nodiscard]] std::optional<Clock::time_point> next() const;
  void clear() { due_.clear(); }

 private:
  std::map<std::chrono::milliseconds, Clock::time_point> due_;  // by the delay asked for
};

}  // namespace window::internal
