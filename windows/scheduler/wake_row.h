#pragma once
// The Schedule tab's "Wake the computer to run this queue" box, its tooltip, and the note under it
// that says when the computer will be woken, why it cannot be, or what went wrong when the timer
// was last set, with a link where the user can do something about it. UI thread, inside the dialog.
#include <optional>
#include <string>

#include "platform/wake_alarm.h"
#include "scheduler/queue_form.h"
#include "scheduler/wake_plan.h"
#include "store/list_records.h"
#include "ui/dialog/dialog_runner.h"

namespace scheduler {

// What the row reads of the program each frame.
struct WakeView {
  platform::WakeSupport support = platform::WakeSupport::no_alarm;
  std::optional<std::string> last_error{};  // the last failure to set the timer
  wake::LocalTime now{};                    // local wall time
};

enum class WakeLink : std::uint8_t { none, power_options, help };

// What the note says and which link follows it, for the form as it is being edited. Pure apart
// from the translations and regional formats.
struct WakeNote {
  std::string text{};
  bool second_colour = false;
  WakeLink link = WakeLink::none;
};
[[nodiscard]] WakeNote wake_note(const store::Queue& queue, const QueueForm& form, const WakeView& view);
// Whether the box can be ticked at all here (the other supports need a right or a part the
// computer lacks). Pure.
[[nodiscard]] bool wake_usable(platform::WakeSupport support);

// The row at its place on the Schedule tab; how much lower the separator under it goes (a note on
// two lines).
[[nodiscard]] float wake_row(dialog::BodyContext& b, const store::Queue& queue, QueueForm& form, const WakeView& view);

}  // namespace scheduler
