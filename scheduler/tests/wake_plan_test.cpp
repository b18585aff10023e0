/*
 * Tests the steps of wake planning one by one: finding a queue's next start, stepping back to the
 * wake-up moment, picking the earliest queue, and converting local time to UTC. The first three
 * take the current time as an argument and work on plain local times. Only the conversion needs a
 * time zone, so that test sets TZ for the process and puts it back at the end.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <ctime>

#include "scheduler/wake_plan.h"
#include "testing/child_process.h"

namespace {

using namespace std::chrono;
using wake::LocalTime;

LocalTime at(int y, unsigned m, unsigned d, int hh, int mm, int ss = 0) {
  return local_days(year(y) / month(m) / day(d)) + hours(hh) + minutes(mm) + seconds(ss);
}

// The days start with Sunday at index 0, and by default all are ticked.
store::Schedule daily(std::uint8_t h, std::uint8_t m, std::array<bool, 7> days = {true, true, true, true, true, true, true}) {
  store::Schedule s;
  s.start_at = store::ClockTime{h, m, 0};
  s.days = days;
  return s;
}

// 2026-06-17 is a Wednesday (index 3).
TEST(NextStart, Table) {
  const LocalTime now = at(2026, 6, 17, 12, 0, 0);
  store::Schedule once_past = daily(10, 0);
  once_past.once = store::Day{2026, 6, 17};
  store::Schedule once_later = daily(13, 0);
  once_later.once = store::Day{2026, 6, 17};
  store::Schedule once_impossible = daily(13, 0);
  once_impossible.once = store::Day{2026, 2, 31};
  store::Schedule bad_time = daily(24, 0);
  struct Case {
    const char* name;
    store::Schedule schedule;
    std::optional<LocalTime> want;
  };
  // A once date replaces the weekly repeat: with every day ticked, a past one still gives no
  // start. Starts must lie strictly after now, so 12:00 at 12:00 moves to tomorrow. With only
  // Wednesday ticked and 11:00 gone, the search has to reach a full seven days ahead, to 24 June.
  const Case cases[] = {
      {"no start time", store::Schedule{}, std::nullopt},
      {"hour 24", bad_time, std::nullopt},
      {"once in the past", once_past, std::nullopt},
      {"once later today", once_later, at(2026, 6, 17, 13, 0)},
      {"once on 31 February", once_impossible, std::nullopt},
      {"daily later today", daily(13, 0), at(2026, 6, 17, 13, 0)},
      {"daily, passed: tomorrow", daily(11, 0), at(2026, 6, 18, 11, 0)},
      {"exactly now does not count", daily(12, 0), at(2026, 6, 18, 12, 0)},
      {"only today ticked, passed: next week", daily(11, 0, {false, false, false, true, false, false, false}),
       at(2026, 6, 24, 11, 0)},
      {"no weekday ticked", daily(11, 0, {}), std::nullopt},
      {"Sunday only", daily(9, 0, {true, false, false, false, false, false, false}), at(2026, 6, 21, 9, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(wake::next_start(c.schedule, now), c.want);
  }
}

TEST(WakeMoment, LastMinute) {
  const LocalTime now = at(2026, 6, 17, 12, 0, 0);
  EXPECT_EQ(wake::wake_moment(now + seconds(30), now), now + seconds(30));
  EXPECT_EQ(wake::wake_moment(now + minutes(5), now), now + minutes(4));
  // A minute before this start is exactly now, which is no longer ahead, so the start itself is
  // used, as it is for 30 seconds.
  EXPECT_EQ(wake::wake_moment(now + seconds(60), now), now + seconds(60));
}

TEST(PlanWake, EarliestWinsAndTiesGoToTheFirst) {
  const LocalTime now = at(2026, 6, 17, 12, 0, 0);
  store::Queue a{.name = "A", .schedule = daily(14, 0)}, b{.name = "B", .schedule = daily(13, 0)},
      c{.name = "C", .schedule = daily(13, 0)}, quiet{.name = "Quiet", .schedule = daily(12, 30)};
  // Quiet starts first of all, at 12:30, but does not ask for a wake-up and so must not win. B and
  // C tie at 13:00, and B comes first in the list.
  a.schedule.wake = b.schedule.wake = c.schedule.wake = true;
  const auto plan = wake::plan_wake({quiet, a, b, c}, now);
  ASSERT_TRUE(plan.has_value());
  EXPECT_EQ(plan->queue, "B");
  EXPECT_EQ(plan->start, at(2026, 6, 17, 13, 0));
  EXPECT_EQ(wake::plan_wake({quiet}, now), std::nullopt);
}

// The local time's UTC instant by `date -d`, the oracle.
std::int64_t date_oracle(const std::string& text) {
  const auto dir = fixture::make_temp_folder("date");
  const int status = fixture::run_child({"/usr/bin/env", "TZ=Europe/Berlin", "date", "-d", text, "+%s"}, dir / "out", "");
  const std::string out = fixture::read_text_file(dir / "out");
  std::filesystem::remove_all(dir);
  // Checked after the folder is removed, so a failure leaves nothing behind; the text was read
  // before.
  EXPECT_EQ(status, 0) << out;
  return std::stoll(out);
}

TEST(LocalToUtc, BerlinGapsAndRepeatedHours) {
  const char* old = std::getenv("TZ");
  // Copied at once, because the setenv below may invalidate the pointer from getenv.
  const std::string saved = old != nullptr ? old : "";
  ::setenv("TZ", "Europe/Berlin", 1);
  ::tzset();
  struct Case {
    const char* name;
    LocalTime local;
    std::string oracle;
  };
  // 2:30 on 29 March falls in the gap and is read as 3:30. On 25 October it happens twice, an hour
  // apart, and the CEST one is the earlier.
  const Case cases[] = {
      {"summer", at(2026, 7, 1, 10, 0), "2026-07-01 10:00"},
      {"winter", at(2026, 1, 15, 23, 59, 59), "2026-01-15 23:59:59"},
      {"skipped hour: an hour later", at(2026, 3, 29, 2, 30), "2026-03-29 03:30"},
      {"repeated hour: the earlier", at(2026, 10, 25, 2, 30), "2026-10-25 02:30 CEST"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto utc = wake::local_to_utc(c.local);
    ASSERT_TRUE(utc.has_value());
    EXPECT_EQ(utc->time_since_epoch().count(), date_oracle(c.oracle));
  }
  // The other direction has no such choice: the second 2:30, in CET, also reads as plain 2:30,
  // though local_to_utc would lead back to the first.
  EXPECT_EQ(wake::local_now(system_clock::time_point(seconds(date_oracle("2026-10-25 02:30 CET")))),
            at(2026, 10, 25, 2, 30));
  // An unset TZ and an empty one mean different zones, so an unset one is removed again rather
  // than set to an empty text.
  if (old != nullptr) {
    ::setenv("TZ", saved.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

}  // namespace
