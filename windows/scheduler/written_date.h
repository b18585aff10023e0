#pragma once
// The "Once at" date as the language writes it in full, whatever the regional order, where the
// regional order with the names of the months standing alone gives no date of that language: a
// language that writes its dates year first (Chinese, Japanese, Korean: "2026年12月30日 水曜日",
// where a day-month-year order gave "水曜日, 30 12月 2026"), and one whose month is named in
// another form inside a date (Russian, Ukrainian, Polish: "четверг, 31 декабря 2026 г.", where
// the names standing alone gave "Четверг, 31 Декабрь 2026"). UI thread.
#include <optional>
#include <string_view>

#include "store/list_records.h"
#include "windows/scheduler/once_date_field.h"

namespace scheduler {

// The segments of `d` in the full date form of the language tagged `tag`, each field with the
// signs that follow it ("2026年", "2026 г."); none for a language whose full date neither starts
// with the year nor names the month otherwise than standing alone (the regional order serves it).
[[nodiscard]] std::optional<DateSegments> written_date_segments(const store::Day& d, std::string_view tag);

}  // namespace scheduler
