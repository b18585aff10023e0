#pragma once
// The Scheduler window's "Schedule" tab for one queue: start at program start, at a time daily on
// chosen weekdays or once on a date, stop at a time, retries, and what is done when the queue has
// finished. Edits the queue copy's schedule and its editor record. UI thread, inside the dialog.
#include "app/scheduler/scheduler_state.h"
#include "ui/controls/time_edit.h"
#include "ui/dialog/dialog_runner.h"
#include "windows/scheduler/once_date_field.h"
#include "windows/scheduler/wake_row.h"

namespace scheduler {

// What the page keeps between frames beside the form: the time pickers' shared edit state and the
// date field's focus and calendar.
struct PageMemory {
  winui::TimeEditState times{};
  DateFieldState date{};
};

// `wake` is what the wake box and its note read of the program this frame.
void schedule_page(dialog::BodyContext& b, const store::Queue& queue, scheduler::QueueForm& form, const store::Day& today,
                   PageMemory& memory, const WakeView& wake);

}  // namespace scheduler
