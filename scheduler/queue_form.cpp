/*
 * Converts a queue's schedule to the editor form and back. An optional part of the schedule
 * becomes a tick plus a value, and an absent part still gets a default value to show. On the way
 * back an unticked part is dropped, and unreadable or out-of-range entries are replaced, so a
 * round trip can change a queue.
 */
#include "scheduler/queue_form.h"

#include <chrono>

#include "core/ascii.h"
#include "store/number_text.h"
#include "scheduler/wake_plan.h"

namespace scheduler {
namespace {

bool is_real(const store::Day& day) {
  using namespace std::chrono;
  return year_month_day{year(day.year), month(day.month), std::chrono::day(day.day)}.ok();
}

}  // namespace

QueueForm form_from_queue(const store::Queue& queue, store::Day today) {
  const store::Schedule& s = queue.schedule;
  QueueForm form;
  form.retries_text = std::to_string(s.retries.value_or(10));
  form.retry_on = s.retries.has_value();
  form.open_path = s.open_when_done.value_or("");
  form.open_file_on = s.open_when_done.has_value();
  form.files_text = std::to_string(queue.files_at_once);
  form.turn_off_choice = s.turn_off ? static_cast<std::uint8_t>(*s.turn_off) : 0;
  form.turn_off_on = s.turn_off.has_value();
  // An impossible stored date, such as 30 February, is replaced by today, while once_on follows
  // the presence of the field alone.
  form.once_date = s.once && is_real(*s.once) ? *s.once : today;
  form.once_on = s.once.has_value();
  form.start_on_startup = s.start_on_startup;
  form.days = s.days;
  form.hang_up = s.hang_up;
  form.exit_when_done = s.exit_when_done;
  form.force_close = s.force_close;
  form.wake = s.wake;
  form.start_at_on = s.start_at.has_value();
  form.start_time = s.start_at.value_or(store::ClockTime{23, 0, 0});
  form.stop_at_on = s.stop_at.has_value();
  form.stop_time = s.stop_at.value_or(store::ClockTime{7, 30, 0});
  return form;
}

QueueForm form_from_queue(const store::Queue& queue) {
  using namespace std::chrono;
  const year_month_day today{floor<days>(wake::local_now())};
  return form_from_queue(queue, store::Day{static_cast<int>(today.year()), static_cast<unsigned>(today.month()),
                                           static_cast<unsigned>(today.day())});
}

void form_into_queue(const QueueForm& form, store::Queue& queue) {
  store::Schedule& s = queue.schedule;
  s.start_on_startup = form.start_on_startup;
  s.start_at = form.start_at_on ? std::optional<store::ClockTime>(form.start_time) : std::nullopt;
  // The date is dropped when start_at_on is off, even with once_on ticked.
  s.once = form.start_at_on && form.once_on ? std::optional<store::Day>(form.once_date) : std::nullopt;
  s.days = form.days;
  s.stop_at = form.stop_at_on ? std::optional<store::ClockTime>(form.stop_time) : std::nullopt;
  if (form.retry_on) {
    // Text that can't be read gives 10 and a typed 0 gives 1, so a ticked retry box doesn't store
    // zero retries.
    const std::uint32_t retries = store::read_u32_text(form.retries_text).value_or(10);
    s.retries = retries == 0 ? 1 : retries;
  } else {
    s.retries.reset();
  }
  const std::string_view path = ascii::trim(form.open_path);
  // A ticked box with a blank path stores nothing, so the tick is gone when the form is built
  // again.
  s.open_when_done = form.open_file_on && !path.empty() ? std::optional<std::string>(path) : std::nullopt;
  s.hang_up = form.hang_up;
  s.exit_when_done = form.exit_when_done;
  // The choice is capped before the cast, so a 7 in the form becomes 2, the last choice the form
  // knows.
  s.turn_off = form.turn_off_on ? std::optional<store::PowerAction>(static_cast<store::PowerAction>(
                                      std::min<std::uint8_t>(form.turn_off_choice, 2)))
                                : std::nullopt;
  s.force_close = form.turn_off_on && form.force_close;
  s.wake = form.wake;
  const std::uint32_t files = store::read_u32_text(form.files_text).value_or(4);
  // An entry of 0 becomes 1 and 250 becomes 99; unreadable text has already become 4.
  queue.files_at_once = std::clamp<std::uint32_t>(files, 1, 99);
}

}  // namespace scheduler
