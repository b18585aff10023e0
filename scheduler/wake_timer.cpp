/*
 * Keeps the wake timer in line with the plan for the waking queues, sending a request only when
 * the plan changed or more than a minute passed. armed_plan holds the last plan taken up, even
 * when no timer could be set for it; armed tells whether the last request set one.
 */
#include <fmt/chrono.h>

#include "core/log.h"
#include "scheduler/wake_state.h"

namespace wake {
namespace {

using namespace std::chrono;

logging::Logger timer_logger() { return logging::get("zarodownload::wake"); }

}  // namespace

void set_wake_timer(WakeState& state, const std::vector<store::Queue>& queues) {
  const auto now = system_clock::now();
  // Local time and UTC come from one clock reading so that they agree; the steady clock measures
  // the minute.
  set_wake_timer_at(state, queues, local_now(now), floor<seconds>(now), steady_clock::now());
}

void set_wake_timer_at(WakeState& state, const std::vector<store::Queue>& queues, LocalTime local, UtcTime utc,
                       Monotonic now) {
  std::optional<WakePlan> plan = plan_wake(queues, local);
  // A plan keeps the wake moment it got first, even once the last minute before its start begins.
  if (plan && state.armed_plan && state.armed_plan->queue == plan->queue && state.armed_plan->start == plan->start) {
    plan->wake_utc = state.armed_plan->wake_utc;
  }
  const bool unchanged = plan == state.armed_plan;
  const bool recent = state.last_check && now - *state.last_check <= seconds(60);
  // A wake moment that has passed isn't sent again each minute.
  const bool passed = plan && plan->wake_utc <= utc;
  if (unchanged && (recent || passed)) return;
  state.last_check = now;
  // Stored before the request is made, so a failed one is retried after a minute instead of on the
  // next tick.
  state.armed_plan = plan;

  // Relies on the enum's order: needs_admin and the values after it mean that no timer is
  // requested.
  if (plan && static_cast<int>(state.support()) >= static_cast<int>(platform::WakeSupport::needs_admin)) {
    if (state.armed) {
      state.armed = false;
      static_cast<void>(state.ask_timer(std::nullopt));
    }
    state.last_error.reset();
    return;
  }
  if (!plan && !state.armed) {
    state.last_error.reset();
    return;
  }
  std::optional<platform::WakeRequest> request;
  if (plan) request = platform::WakeRequest{.at = plan->wake_utc.time_since_epoch().count(), .queue = plan->queue};
  const auto error = state.ask_timer(request);
  if (error) {
    if (state.last_error != error) timer_logger().warn("wake: could not set the wake: {}", *error);
    state.armed = false;
    state.last_error = error;
    return;
  }
  if (!unchanged) {
    if (plan) {
      timer_logger().info("wake: the computer wakes at {:%Y-%m-%d %H:%M:%S} UTC for the queue {}", plan->wake_utc,
                          plan->queue);
    } else {
      timer_logger().info("wake: no wake set");
    }
  }
  state.armed = plan.has_value();
  state.last_error.reset();
}

}  // namespace wake
