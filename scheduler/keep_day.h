#pragma once
// The month step of the scheduler page's date entry: a typed month keeps the day when the new
// month has it, else the date falls to the first of that month. Pure.

#include <chrono>

namespace scheduler {

// The date in the year and month of `month_date` with the day of `reference`; `month_date` itself
// when that day does not exist in that month.
[[nodiscard]] std::chrono::year_month_day keep_day(std::chrono::year_month_day reference,
                                                   std::chrono::year_month_day month_date);

}  // namespace scheduler
