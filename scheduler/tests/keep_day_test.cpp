/*
 * Checks that scheduler::keep_day carries the day number of one date into the month of another, in
 * a table run through a single loop.
 */
#include <gtest/gtest.h>

#include "scheduler/keep_day.h"

namespace {

using namespace std::chrono;

TEST(KeepDay, TheDayStaysWhenTheMonthHasIt) {
  struct Case {
    const char* name;
    year_month_day reference, month_date, want;
  };
  // A day the month lacks yields month_date unchanged, not the month's last day: 31 January
  // against 1 February 2025 gives 1 February, not 28.
  const Case cases[] = {
      {"15 March to June", 2025y / March / 15, 2025y / June / 1, 2025y / June / 15},
      {"31 January to February", 2025y / January / 31, 2025y / February / 1, 2025y / February / 1},
      {"29 February to a common year", 2024y / February / 29, 2025y / February / 1, 2025y / February / 1},
      {"29 February to a leap year", 2023y / March / 29, 2024y / February / 1, 2024y / February / 29},
      {"31 to a 30-day month", 2025y / May / 31, 2025y / April / 1, 2025y / April / 1},
      {"31 to December", 2025y / October / 31, 2025y / December / 1, 2025y / December / 31},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(scheduler::keep_day(c.reference, c.month_date), c.want);
  }
}

}  // namespace
