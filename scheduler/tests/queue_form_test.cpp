/*
 * Checks the conversion between a stored queue and the form that edits it, in both directions. A
 * queue is turned into a form, the form is edited where the case asks for it, and the result is
 * written back into a copy of the queue. The date of today is passed in, so nothing here depends
 * on the clock.
 */
#include <gtest/gtest.h>

#include "scheduler/queue_form.h"

namespace {

const store::Day kToday{2026, 6, 17};

TEST(QueueForm, RoundTripAndDefaults) {
  const store::Queue plain{.name = "Q", .files_at_once = 3};
  const auto form = scheduler::form_from_queue(plain, kToday);
  // The form shows usable values even for settings that are off: ten retries, start at 23:00, stop
  // at 7:30.
  EXPECT_EQ(form.retries_text, "10");
  EXPECT_FALSE(form.retry_on);
  EXPECT_EQ(form.files_text, "3");
  EXPECT_EQ(form.once_date, kToday);
  EXPECT_EQ(form.start_time, (store::ClockTime{23, 0, 0}));
  EXPECT_EQ(form.stop_time, (store::ClockTime{7, 30, 0}));
  store::Queue back = plain;
  scheduler::form_into_queue(form, back);
  // Those shown defaults must not leak into the queue while their boxes are unticked, or merely
  // opening and saving the form would change it.
  EXPECT_EQ(back, plain);

  store::Queue full{.name = "F", .files_at_once = 5};
  // Every time part has its own number and the weekdays alternate, so swapped times or days
  // shifted by one would break the comparison.
  full.schedule = store::Schedule{.start_on_startup = true, .start_at = store::ClockTime{1, 2, 3},
                                  .days = {true, false, true, false, true, false, true},
                                  .stop_at = store::ClockTime{4, 5, 6}, .retries = 7, .once = store::Day{2027, 1, 2},
                                  .open_when_done = "/x", .hang_up = true, .exit_when_done = true,
                                  .turn_off = store::PowerAction::hibernate, .force_close = true, .wake = true};
  store::Queue copy = full;
  scheduler::form_into_queue(scheduler::form_from_queue(full, kToday), copy);
  EXPECT_EQ(copy, full);
}

TEST(QueueForm, TextsAndTicks) {
  const store::Queue base{.name = "Q"};
  struct Case {
    const char* name;
    std::function<void(scheduler::QueueForm&)> edit;
    std::function<void(const store::Queue&)> check;
  };
  // Numbers that parse are brought into range: 0 retries become 1, 0 files become 1 and 150 become
  // 99. Text that does not parse takes the default, 10 retries or 4 files; a plus sign parses,
  // while a minus, a leading blank or a trailing letter does not. Settings that lean on another
  // one are dropped without it, such as a once date with no start time.
  const Case cases[] = {
      {"retries 0 becomes 1", [](auto& f) { f.retry_on = true; f.retries_text = "0"; },
       [](const auto& q) { EXPECT_EQ(q.schedule.retries, 1u); }},
      {"retries +7", [](auto& f) { f.retry_on = true; f.retries_text = "+7"; },
       [](const auto& q) { EXPECT_EQ(q.schedule.retries, 7u); }},
      {"retries -7 falls back", [](auto& f) { f.retry_on = true; f.retries_text = "-7"; },
       [](const auto& q) { EXPECT_EQ(q.schedule.retries, 10u); }},
      {"retries ' 7' falls back", [](auto& f) { f.retry_on = true; f.retries_text = " 7"; },
       [](const auto& q) { EXPECT_EQ(q.schedule.retries, 10u); }},
      {"retries 7a falls back", [](auto& f) { f.retry_on = true; f.retries_text = "7a"; },
       [](const auto& q) { EXPECT_EQ(q.schedule.retries, 10u); }},
      {"once without start", [](auto& f) { f.once_on = true; },
       [](const auto& q) { EXPECT_FALSE(q.schedule.once || q.schedule.start_at); }},
      {"files 0", [](auto& f) { f.files_text = "0"; }, [](const auto& q) { EXPECT_EQ(q.files_at_once, 1u); }},
      {"files 150", [](auto& f) { f.files_text = "150"; }, [](const auto& q) { EXPECT_EQ(q.files_at_once, 99u); }},
      {"files empty", [](auto& f) { f.files_text = ""; }, [](const auto& q) { EXPECT_EQ(q.files_at_once, 4u); }},
      {"blank open path", [](auto& f) { f.open_file_on = true; f.open_path = "   "; },
       [](const auto& q) { EXPECT_FALSE(q.schedule.open_when_done); }},
      {"force close needs a turn-off", [](auto& f) { f.force_close = true; },
       [](const auto& q) { EXPECT_FALSE(q.schedule.force_close); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a fresh form, so an edit cannot carry over into the next.
    auto form = scheduler::form_from_queue(base, kToday);
    c.edit(form);
    store::Queue q = base;
    scheduler::form_into_queue(form, q);
    c.check(q);
  }
}

TEST(QueueForm, ImpossibleOnceDateBecomesToday) {
  store::Queue q{.name = "Q"};
  // The start time is needed, since a once date without one is not saved.
  q.schedule.start_at = store::ClockTime{8, 0, 0};
  q.schedule.once = store::Day{2026, 2, 31};
  const auto form = scheduler::form_from_queue(q, kToday);
  EXPECT_EQ(form.once_date, kToday);
  scheduler::form_into_queue(form, q);
  // Saving replaces the impossible date in the queue too, not just on the form.
  EXPECT_EQ(q.schedule.once, kToday);
}

}  // namespace
