#pragma once
// When a waking queue next starts and when the computer must wake for it: pure rules over the
// queues' schedules and local wall time, and the turning of a local time into UTC by the zone's
// rules (TZ), gaps and repeated hours included.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "store/list_records.h"

namespace wake {

using LocalTime = std::chrono::local_seconds;  // local wall time, whole seconds
using UtcTime = std::chrono::sys_seconds;

struct WakePlan {
  std::string queue{};  // as stored, not translated
  UtcTime wake_utc{};
  LocalTime start{};
  bool operator==(const WakePlan&) const = default;
};

// The next local start of the schedule after `now` (whole seconds; a start at this very second does
// not count): its once date, or the first ticked weekday within 8 days. Nothing without a start
// time, with an impossible time or date, or a once date already past. Pure.
[[nodiscard]] std::optional<LocalTime> next_start(const store::Schedule& schedule, LocalTime now);
// One minute before the start, or the start itself once that minute has begun. Pure.
[[nodiscard]] LocalTime wake_moment(LocalTime start, LocalTime now);
// By the zone's rules: a repeated local time gives its earlier instant; a skipped one is taken an
// hour later; nothing when that fails too. Reads the process's zone (TZ).
[[nodiscard]] std::optional<UtcTime> local_to_utc(LocalTime local);
// The local wall time of an instant, by the same rules.
[[nodiscard]] LocalTime local_now(std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// The waking queue whose wake moment comes first (the earlier in the list on a tie), with that
// moment in UTC. Nothing when no waking queue has a start.
[[nodiscard]] std::optional<WakePlan> plan_wake(const std::vector<store::Queue>& queues, LocalTime now);

}  // namespace wake
