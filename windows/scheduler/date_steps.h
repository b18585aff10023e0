#pragma once
// Calendar arithmetic of the Scheduler's date field and month grid: days, months and years added
// with the day cut down to the month's end, the weekday, the first cell of a month's six weeks,
// and the digits typed into a segment. Pure.
#include <cstdint>
#include <string>

#include "store/list_records.h"

namespace scheduler {

[[nodiscard]] store::Day add_days(const store::Day& d, int days);
[[nodiscard]] store::Day add_months(const store::Day& d, int months);  // day cut to the month's end
[[nodiscard]] store::Day add_years(const store::Day& d, int years);
[[nodiscard]] unsigned weekday_of(const store::Day& d);  // 0 Sunday
[[nodiscard]] bool is_real_date(const store::Day& d);
[[nodiscard]] bool before(const store::Day& a, const store::Day& b);
// The grid's first cell for a month (any day of it): its first day moved back to `week_start`.
[[nodiscard]] store::Day grid_start(const store::Day& month, unsigned week_start);

// A digit typed into segment 1 month, 2 day or 3 year with `typed` the digits so far (the new one
// appended): the date it gives; `typed` emptied after 2 digits (4 on the year).
[[nodiscard]] store::Day type_segment_digit(const store::Day& d, unsigned segment, std::string& typed, char digit);

}  // namespace scheduler
