#pragma once
// The "Once at" date field of the Scheduler's Schedule tab: weekday, month, day and year as the
// language writes a full date, in the regional date order where the language writes one so
// (written_date.h), each segment stepped by the arrow keys and the wheel or typed into, and a drop
// button that opens a month calendar under the field. UI thread, inside the dialog.
#include <string>

#include "store/list_records.h"
#include "ui/dialog/dialog_runner.h"

namespace scheduler {

// The field's keyboard focus and the calendar's memory; forgotten when another queue is chosen
// and when the window closes.
struct DateFieldState {
  bool focused = false;
  unsigned segment = 0;  // 0 weekday, 1 month, 2 day, 3 year
  std::string typed;
  bool open = false;
  store::Day month{}, cursor{};  // while open: the month shown (its first day) and the cursor
  bool had_focus = false;        // the field held the keyboard focus in the previous frame
};

// The segments' texts in display order and which segment each is.
struct DateSegments {
  std::string texts[4];
  unsigned segment[4]{};
};
[[nodiscard]] DateSegments date_segments(const store::Day& d);

// The calendar, drawn first in the page while open so that it takes the pointer before the
// controls it covers; `left` and `right` the field's edges in points. Changes `date` when a day is
// picked. A press outside it closes it, unless the press is on the field, whose drop button opens
// and closes it.
void calendar_drop_down(dialog::BodyContext& b, float left, float right, store::Day& date, const store::Day& today,
                        DateFieldState& state);

// The field from (left, 141) to (right, 165) in points.
void once_date_field(dialog::BodyContext& b, float left, float right, store::Day& date, bool enabled,
                     DateFieldState& state);

}  // namespace scheduler
