/*
 * Tries the reference's day in the new month: going from 31 January to April, 31 April fails ok(),
 * so month_date comes back unchanged.
 */
#include "scheduler/keep_day.h"

namespace scheduler {

std::chrono::year_month_day keep_day(std::chrono::year_month_day reference, std::chrono::year_month_day month_date) {
  const std::chrono::year_month_day kept{month_date.year(), month_date.month(), reference.day()};
  return kept.ok() ? kept : month_date;
}

}  // namespace scheduler
