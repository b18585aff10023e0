// The date field's steps and typed digits, and where a month's grid starts.
#include <gtest/gtest.h>

#include <string>

#include "windows/scheduler/date_steps.h"

namespace {

using scheduler::add_days;
using scheduler::add_months;
using scheduler::add_years;
using store::Day;

TEST(DateSteps, StepsLandOnRealDates) {
  EXPECT_EQ(add_months({2025, 1, 31}, 1), (Day{2025, 2, 28}));
  EXPECT_EQ(add_months({2024, 1, 31}, 1), (Day{2024, 2, 29}));
  EXPECT_EQ(add_months({2025, 1, 15}, -1), (Day{2024, 12, 15}));
  EXPECT_EQ(add_years({2024, 2, 29}, 1), (Day{2025, 2, 28}));
  EXPECT_EQ(add_days({2025, 12, 31}, 1), (Day{2026, 1, 1}));
  EXPECT_EQ(add_days({2025, 3, 1}, -1), (Day{2025, 2, 28}));
}

TEST(DateSteps, TypedDigitsPerSegment) {
  struct Case {
    Day start;
    unsigned segment;
    std::string digits;
    Day want;
  };
  const Case cases[] = {
      {{2025, 2, 10}, 2, "31", {2025, 2, 3}},    // 3 applies, the 31st does not exist in February
      {{2025, 1, 31}, 1, "2", {2025, 2, 1}},     // the day is not in February: the first
      {{2024, 2, 29}, 3, "2027", {2024, 2, 29}},  // 29 February 2027 does not exist
      {{2024, 3, 1}, 3, "2025", {2025, 3, 1}},
      {{2024, 3, 1}, 3, "202", {2024, 3, 1}},     // nothing before four digits
      {{2025, 5, 5}, 1, "0", {2025, 1, 5}},       // below 1 counts as 1
      {{2025, 5, 5}, 1, "15", {2025, 12, 5}},     // "1" then "15": above 12 counts as 12
      {{2025, 5, 5}, 2, "0", {2025, 5, 1}},
  };
  for (const Case& c : cases) {
    Day d = c.start;
    std::string typed;
    for (const char digit : c.digits) d = scheduler::type_segment_digit(d, c.segment, typed, digit);
    EXPECT_EQ(d, c.want) << c.digits << " on segment " << c.segment;
  }
  // Two digits end a number: the third starts again.
  Day d{2025, 5, 5};
  std::string typed;
  for (const char digit : std::string("123")) d = scheduler::type_segment_digit(d, 2, typed, digit);
  EXPECT_EQ(d, (Day{2025, 5, 3}));
}

TEST(DateSteps, GridStartsOnTheFirstWeekday) {
  // 1 June 2025 is a Sunday, 1 December 2025 a Monday.
  EXPECT_EQ(scheduler::grid_start({2025, 6, 17}, 0), (Day{2025, 6, 1}));
  EXPECT_EQ(scheduler::grid_start({2025, 6, 17}, 1), (Day{2025, 5, 26}));
  EXPECT_EQ(scheduler::grid_start({2025, 12, 3}, 1), (Day{2025, 12, 1}));
  EXPECT_EQ(scheduler::grid_start({2025, 12, 3}, 6), (Day{2025, 11, 29}));
  EXPECT_EQ(scheduler::weekday_of({2025, 6, 1}), 0u);
}

}  // namespace
