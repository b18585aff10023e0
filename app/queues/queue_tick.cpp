/*
 * Moves the download queues on by one step: switches them on and off by the clock, starts the next
 * downloads of the running ones and acts on those that have finished. The schedule pass runs
 * first, so a queue switched on there can get its first downloads in the same call. Each tick is
 * compared with the time the last one left in the App; create_app fills that with the current
 * time, so a start time that passed before the program ran is not caught up. A finished queue's
 * actions are packed into one number, which run_after_done takes apart.
 */
#include "app/queues/queue_tick.h"

#include "app/sounds/event_sounds.h"
#include "app/list/list_ops.h"
#include "app/sounds/event_sounds.h"

#include <ctime>
#include <tuple>
#include <unordered_set>

#include <asio/post.hpp>

#include "app/jobs/jobs.h"
#include "app/queues/queue_marks.h"
#include "core/runtime.h"
#include "platform/modem_hang_up.h"
#include "scheduler/wake_state.h"
#include "store/launch.h"

namespace app {

namespace {

struct LocalNow {
  std::uint32_t second = 0;
  store::Day day{};
  int weekday = 0;  // Sunday 0
};

LocalNow local_now(std::chrono::system_clock::time_point when) {
  const std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm tm{};
  ::localtime_r(&t, &tm);
  // std::tm counts years from 1900 and months from 0, hence the additions. 13:30:05 gives 46800 +
  // 1800 + 5 = 48605 seconds.
  return LocalNow{.second = static_cast<std::uint32_t>(tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec),
                  .day = store::Day{.year = tm.tm_year + 1900,
                                    .month = static_cast<std::uint32_t>(tm.tm_mon + 1),
                                    .day = static_cast<std::uint32_t>(tm.tm_mday)},
                  .weekday = tm.tm_wday};
}

std::uint32_t seconds_of(const store::ClockTime& t) {
  return static_cast<std::uint32_t>(t.hour) * 3600 + static_cast<std::uint32_t>(t.minute) * 60 + t.second;
}

// Year, month and day are compared in that order, so a later date is the greater key.
auto day_key(const store::Day& d) { return std::tuple(d.year, d.month, d.day); }

// The states of the queue's downloads only: the queue logic looks up no others, and a long list
// holds many more.
store::QueueStates states_of(const App& app, const store::Queue& queue, std::chrono::system_clock::time_point now) {
  const std::unordered_set<std::uint64_t> members(queue.items.begin(), queue.items.end());
  store::QueueStates states;
  for (const auto& entry : app.items)
    if (members.contains(entry.item.id)) states[entry.item.id] = queue_item_state(app, entry.item, now);
  return states;
}

}  // namespace

bool time_crossed(std::uint32_t t, std::uint32_t prev_s, const store::Day& prev_day, std::uint32_t now_s,
                  const store::Day& today) {
  // The earlier end is left out and the later one counted, so one time is not crossed by two ticks
  // in a row: from 35999 to 36000 crosses 36000, from 36000 to 36001 does not.
  if (day_key(today) == day_key(prev_day)) return prev_s < t && t <= now_s;
  if (day_key(today) < day_key(prev_day)) return false;  // the clock was set back across midnight
  // Midnight lies between the ticks, so `t` fell in the rest of the old day or in the part of
  // today gone by. From 86390 to 5, both 86395 and 3 are crossed, 40000 is not.
  return t > prev_s || t <= now_s;
}

std::uint32_t after_done_flags(const store::Schedule& schedule) {
  // 0 is a power action itself, so "none" needs 255. Hanging up with action 1 packs to 0x01000001,
  // no action at all to 0xFF000000.
  std::uint32_t power = 255;
  if (schedule.turn_off) power = static_cast<std::uint32_t>(*schedule.turn_off);
  return (schedule.hang_up ? 1U : 0U) | (schedule.exit_when_done ? 1U << 8 : 0U) |
         (schedule.force_close ? 1U << 16 : 0U) | (power << 24);
}

void run_after_done(App& app, std::uint32_t flags) {
  // The dial-up line goes down at once, off the UI thread (bus calls).
  if ((flags & 1U) != 0 && app.runtime != nullptr)
    asio::post(app.runtime->blocking_executor(), [] { (void)platform::hang_up_dial_up(); });
  const std::uint32_t power = flags >> 24;
  if (power != 255) {
    // Only a deadline is set here. It is on the steady clock, so setting the wall clock does not
    // move it. With a power action chosen, the exit flag is not looked at.
    app.power_deadline = PowerCountdown{.deadline = app.clocks.steady() + std::chrono::seconds(30),
                                        .force = ((flags >> 16) & 1U) != 0,
                                        .kind = static_cast<store::PowerAction>(power)};
  } else if (((flags >> 8) & 1U) != 0) {
    app.exit_requested = true;
  }
}

void queue_tick(App& app) {
  const auto wall = app.clocks.wall();
  const auto local = local_now(wall);
  const auto prev_s = app.tick_second;
  const auto prev_day = app.tick_day;
  // The old values are kept in locals, so every queue below is checked against the same span and
  // the next tick begins where this one ends.
  app.tick_second = local.second;
  app.tick_day = local.day;

  for (std::size_t q = 0; q < app.queues.size(); ++q) {
    const auto& schedule = app.queues[q].schedule;
    if (schedule.start_at && time_crossed(seconds_of(*schedule.start_at), prev_s, prev_day, local.second, local.day)) {
      // A date in `once` replaces the weekday marks. Either is checked against the date of this
      // tick.
      const bool today = schedule.once ? day_key(*schedule.once) == day_key(local.day)
                                       : schedule.days[static_cast<std::size_t>(local.weekday)];
      if (today) set_queue_running(app, q, true);
    }
    // Handled after the start, so a queue whose two times fall in one tick is told to stop last.
    // The date and weekday marks don't limit a stop.
    if (schedule.stop_at && time_crossed(seconds_of(*schedule.stop_at), prev_s, prev_day, local.second, local.day))
      stop_queue(app, q);
  }

  for (std::size_t q = 0; q < app.queues.size(); ++q) {
    if (!queue_running(app, q)) continue;
    // The states are gathered anew for each queue, as the starts made for an earlier one may have
    // changed them.
    const auto picks = store::pick_next(app.queues[q], states_of(app, app.queues[q], wall), wall);
    for (const auto id : picks) {
      start_download(app, id, false);
      // Marked also when the download limit holds it back: it runs later as the queue's start.
      app.queue_started.insert(id);
      const auto* entry = find_entry(app, id);
      // A start that fails at once counts as a failure, so the back-off and the retry limit
      // apply to it as to a job that failed.
      if (entry != nullptr && !entry->job && entry->item.status == store::DownloadStatus::error) {
        auto& mark = app.retry_marks[id];
        mark = RetryMark{.last_failure = wall, .count = mark.count + 1};
        // The failed download goes to the end of each queue that holds it, so the others come
        // before it: 7, 8, 9 becomes 8, 9, 7 when 7 fails.
        for (auto& queue : app.queues)
          if (std::erase(queue.items, id) > 0) queue.items.push_back(id);
      }
    }
    if (q >= app.queues.size()) break;
    // Looked up again, because the starts above may have changed the states the picks were made
    // from.
    if (store::is_finished(app.queues[q], states_of(app, app.queues[q], wall))) {
      // Switched off before its actions run, so the next tick passes over it and does not repeat
      // them.
      set_queue_running(app, q, false);
      play_event_sound(app.settings, SoundEvent::queue_stopped);
      if (const auto& open = app.queues[q].schedule.open_when_done; open && !open->empty())
        launch::open_with_system(*open);
      run_after_done(app, after_done_flags(app.queues[q].schedule));
    }
  }
  // Counted after the loop, so a queue that finished in this tick no longer keeps the flag set.
  bool running = false;
  for (std::size_t q = 0; q < app.queues.size() && !running; ++q) running = queue_running(app, q);
  app.turn_line.queue_runs->store(running, std::memory_order_relaxed);
  if (app.wake_state) {
    wake::set_wake_timer(*app.wake_state, app.queues);
    std::string_view waking;
    bool wanted = false;
    // The first running queue in list order that asks for waking lends its name. With none,
    // keep_awake is still called, with false and an empty name.
    for (std::size_t q = 0; q < app.queues.size() && !wanted; ++q) {
      if (!queue_running(app, q) || !app.queues[q].schedule.wake) continue;
      wanted = true;
      waking = app.queues[q].name;
    }
    wake::keep_awake(*app.wake_state, wanted, waking);
  }
}

}  // namespace app
