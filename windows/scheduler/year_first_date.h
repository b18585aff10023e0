#pragma once
// The "Once at" date as a language that writes its dates year first writes it in full (Chinese,
// Japanese, Korean: "2026年12月30日 水曜日"), whatever the regional order: there a day-month-year
// order gave "水曜日, 30 12月 2026", which is no date in that language. UI thread.
#include <optional>
#include <string_view>

#include "store/list_records.h"
#include "windows/scheduler/once_date_field.h"

namespace scheduler {

// The segments of `d` in the full date form of the language tagged `tag`, each field with the
// signs that follow it ("2026年"); none for a language whose full date does not start with the year.
[[nodiscard]] std::optional<DateSegments> year_first_segments(const store::Day& d, std::string_view tag);

}  // namespace scheduler
