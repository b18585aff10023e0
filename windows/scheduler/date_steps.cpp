/*
 * Converts the stored date to the std::chrono calendar types, does the arithmetic there and
 * converts back. Day steps go through a count of days, while month and year steps keep the day and
 * cut it if the new month is shorter. Typed digits are applied one at a time, with the caller
 * keeping the digit buffer between calls.
 */
#include "windows/scheduler/date_steps.h"

#include <algorithm>
#include <charconv>
#include <chrono>

namespace scheduler {
namespace {

using namespace std::chrono;

// Does no checking: an impossible date passes through, which is what lets is_real_date test it.
year_month_day ymd(const store::Day& d) {
  return year{d.year} / month{d.month} / day{d.day};
}
store::Day from(const year_month_day& v) {
  return {.year = int(v.year()), .month = unsigned(v.month()), .day = unsigned(v.day())};
}
store::Day cut_to_month(year_month_day v) {
  // 31 January plus one month gives 31 February, which is not a date, so it becomes 28 or 29
  // February.
  if (!v.ok()) v = v.year() / v.month() / last;
  return from(v);
}

}  // namespace

store::Day add_days(const store::Day& d, int days) { return from(year_month_day{sys_days{ymd(d)} + std::chrono::days{days}}); }

store::Day add_months(const store::Day& d, int n) { return cut_to_month(ymd(d) + months{n}); }

store::Day add_years(const store::Day& d, int n) { return cut_to_month(ymd(d) + years{n}); }

unsigned weekday_of(const store::Day& d) { return weekday{sys_days{ymd(d)}}.c_encoding(); }

bool is_real_date(const store::Day& d) { return ymd(d).ok(); }

bool before(const store::Day& a, const store::Day& b) {
  return std::tie(a.year, a.month, a.day) < std::tie(b.year, b.month, b.day);
}

store::Day grid_start(const store::Day& month_day, unsigned week_start) {
  const store::Day first{.year = month_day.year, .month = month_day.month, .day = 1};
  // The result is 0 to 6 days. With weeks starting on Monday (1) and a first day on Sunday (0), it
  // is (0 + 7 - 1) % 7 = 6. Reducing week_start first keeps the unsigned subtraction from
  // wrapping.
  const int back = static_cast<int>((weekday_of(first) + 7 - week_start % 7) % 7);
  return add_days(first, -back);
}

store::Day type_segment_digit(const store::Day& d, unsigned segment, std::string& typed, char digit) {
  typed.push_back(digit);
  unsigned n = 0;
  (void)std::from_chars(typed.data(), typed.data() + typed.size(), n);
  const std::size_t width = segment == 3 ? 4 : 2;
  store::Day out = d;
  if (segment == 1) {
    // The month changes at every digit: "1" gives January and a following "2" December, while "0"
    // is raised to 1. A day the new month lacks becomes 1.
    out.month = std::clamp(n, 1u, 12u);
    if (!is_real_date(out)) out.day = 1;
  } else if (segment == 2) {
    store::Day t = d;
    t.day = std::max(n, 1u);
    // An impossible day leaves the date as it was, though the digits still count towards the
    // width.
    if (n <= 31 && is_real_date(t)) out = t;
  } else if (segment == 3 && typed.size() == 4) {
    // The year waits for its fourth digit, and 29 February is kept unchanged if the typed year is
    // not a leap year.
    store::Day t = d;
    t.year = static_cast<std::int32_t>(n);
    if (is_real_date(t)) out = t;
  }
  if (typed.size() >= width) typed.clear();
  return out;
}

}  // namespace scheduler
