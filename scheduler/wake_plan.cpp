/*
 * Works out which waking queue needs the computer first and at which UTC instant. A schedule gives
 * its next local start, the start gives a wake moment up to a minute earlier, and only the winning
 * moment is turned into UTC. Queues are compared in local wall time; the C library's zone rules
 * come in only for local_now and that last step.
 */
#include "scheduler/wake_plan.h"

#include <algorithm>
#include <ctime>

namespace wake {
namespace {

using namespace std::chrono;

std::tm fields_of(LocalTime local) {
  const auto day = floor<days>(local);
  const year_month_day date{day};
  const hh_mm_ss time{local - day};
  std::tm tm{};
  tm.tm_year = static_cast<int>(date.year()) - 1900;
  tm.tm_mon = static_cast<int>(static_cast<unsigned>(date.month())) - 1;
  tm.tm_mday = static_cast<int>(static_cast<unsigned>(date.day()));
  tm.tm_hour = static_cast<int>(time.hours().count());
  tm.tm_min = static_cast<int>(time.minutes().count());
  tm.tm_sec = static_cast<int>(time.seconds().count());
  return tm;
}

// Every instant whose local time is exactly `local` (none in a gap, two in a repeated hour).
std::vector<UtcTime> mappings(LocalTime local) {
  std::vector<UtcTime> out;
  const std::tm wanted = fields_of(local);
  // mktime reads the fields as standard time (0) or summer time (1) and shifts them when the flag
  // doesn't fit: a summer 12:00 read with 0 typically comes back as 13:00 and is dropped by the
  // comparison below. In a repeated hour both readings hold; a time inside a gap matches neither.
  for (const int dst : {0, 1}) {
    // mktime rewrites its argument, so each round starts from a fresh copy.
    std::tm tm = wanted;
    tm.tm_isdst = dst;
    const std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1)) continue;
    std::tm back{};
    if (::localtime_r(&t, &back) == nullptr) continue;
    if (back.tm_year == wanted.tm_year && back.tm_mon == wanted.tm_mon && back.tm_mday == wanted.tm_mday &&
        back.tm_hour == wanted.tm_hour && back.tm_min == wanted.tm_min && back.tm_sec == wanted.tm_sec) {
      const UtcTime instant{seconds(t)};
      if (out.empty() || out.front() != instant) out.push_back(instant);
    }
  }
  return out;
}

}  // namespace

std::optional<LocalTime> next_start(const store::Schedule& schedule, LocalTime now) {
  if (!schedule.start_at) return std::nullopt;
  const store::ClockTime at = *schedule.start_at;
  if (at.hour > 23 || at.minute > 59 || at.second > 59) return std::nullopt;
  const seconds t = hours(at.hour) + minutes(at.minute) + seconds(at.second);
  if (schedule.once) {
    const year_month_day date{year(schedule.once->year), month(schedule.once->month), day(schedule.once->day)};
    if (!date.ok()) return std::nullopt;
    const LocalTime candidate = local_days(date) + t;
    return candidate > now ? std::optional<LocalTime>(candidate) : std::nullopt;
  }
  const local_days today = floor<days>(now);
  // Eight days, not seven: with only today's weekday ticked and its time past, the next start is
  // at d = 7.
  for (int d = 0; d <= 7; ++d) {
    const local_days day = today + days(d);
    const LocalTime candidate = day + t;
    const unsigned weekday_index = weekday(day).c_encoding();  // 0 Sunday
    if (candidate > now && schedule.days[weekday_index]) return candidate;
  }
  return std::nullopt;
}

LocalTime wake_moment(LocalTime start, LocalTime now) {
  const LocalTime before = start - minutes(1);
  // For a 23:00 start, 22:58:59 gives 22:59 and 22:59:00 already gives 23:00.
  return now >= before ? start : before;
}

std::optional<UtcTime> local_to_utc(LocalTime local) {
  for (const LocalTime attempt : {local, local + hours(1)}) {
    const auto found = mappings(attempt);
    // The order of the flags isn't time order: in a repeated hour the standard-time reading is
    // found first but is usually the later instant.
    if (!found.empty()) return *std::min_element(found.begin(), found.end());
  }
  return std::nullopt;
}

LocalTime local_now(system_clock::time_point now) {
  const std::time_t t = system_clock::to_time_t(now);
  std::tm tm{};
  ::localtime_r(&t, &tm);
  const year_month_day date{year(tm.tm_year + 1900), month(static_cast<unsigned>(tm.tm_mon + 1)),
                            day(static_cast<unsigned>(tm.tm_mday))};
  return local_days(date) + hours(tm.tm_hour) + minutes(tm.tm_min) + seconds(tm.tm_sec);
}

std::optional<WakePlan> plan_wake(const std::vector<store::Queue>& queues, LocalTime now) {
  std::optional<std::pair<LocalTime, const store::Queue*>> best;
  std::optional<LocalTime> best_start;
  for (const store::Queue& queue : queues) {
    if (!queue.schedule.wake) continue;
    const auto start = next_start(queue.schedule, now);
    if (!start) continue;
    const LocalTime moment = wake_moment(*start, now);
    // Compares wake moments, not starts: at 11:59:30 a 12:00:00 start has the moment 12:00:00,
    // while a 12:00:45 start has 11:59:45 and wins.
    if (!best || moment < best->first) {
      best = {moment, &queue};
      best_start = start;
    }
  }
  if (!best) return std::nullopt;
  const auto utc = local_to_utc(best->first);
  if (!utc) return std::nullopt;
  return WakePlan{best->second->name, *utc, *best_start};
}

}  // namespace wake
