#pragma once
// The "Once at" date as the language writes it in full, in the regional order where a country of
// the language writes it so ("Thursday, 31 December 2026" and "Thursday, December 31, 2026"),
// else in the language's own order: year first in Chinese, Japanese and Korean
// ("2026年12月30日 水曜日"), with the month in the form a date names it in Russian, Ukrainian and
// Polish ("четверг, 31 декабря 2026 г.", not "Четверг, 31 Декабрь 2026"), the day with its point
// in German ("Donnerstag, 31. Dezember 2026"). UI thread.
#include <optional>
#include <string_view>

#include "store/list_records.h"
#include "texts/regional_choice.h"
#include "windows/scheduler/once_date_field.h"

namespace scheduler {

// The segments of `d` in the full date form of the language tagged `tag` for the regional `order`,
// each field with the signs that follow it ("2026年", "2026 г."); none when ICU has no full date
// for the language (the field then writes the date in the regional order itself).
[[nodiscard]] std::optional<DateSegments> written_date_segments(const store::Day& d, std::string_view tag,
                                                                settings::DateOrder order);

}  // namespace scheduler
